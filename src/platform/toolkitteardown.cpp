/*
 * Judges by the running platform plugin and Qt version whether teardown is risky, and can end the
 * process without it.
 */
#include "platform/toolkitteardown.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QVersionNumber>

#include <cstdio>
#include <cstdlib>

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

bool toolkitTeardownMayHang()
{
    return onWayland();
}

bool windowHidingMayAbort()
{
    const QVersionNumber qt = QLibraryInfo::version();
    return onWayland() && qt >= QVersionNumber(6, 3) && qt < QVersionNumber(6, 4, 3);
}

void endProcessWithoutTeardown(int exitCode)
{
    // _Exit need not flush stdio's buffers, so text still held there could be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}
