/*
 * Decides whether a run should skip Qt's teardown, and ends it that way.
 */
#include "platform/toolkitteardown.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QVersionNumber>

#include <cstdio>
#include <cstdlib>

bool toolkitTeardownMayHang()
{
    // Version 6.8.0 already compares as not below 6.8.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
           QLibraryInfo::version() < QVersionNumber(6, 8);
}

void endProcessWithoutTeardown(int exitCode)
{
    // _Exit need not flush stdio buffers.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}
