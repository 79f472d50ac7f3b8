/*
 * Gives the running QGuiApplication a BridgeWatcher as its child; without one, does nothing.
 */
#include "atspiguard/atspiguard.h"

#include "atspiguard/bridgewatcher.h"

#include <QGuiApplication>

void installAtSpiGuard()
{
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        new AtSpi::BridgeWatcher(application);
}
