#include "platform/lostdisplay.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> LostDisplayExitCode{0};

void EndWhileRunning()
{
    if (QCoreApplication::instance())
        std::_Exit(LostDisplayExitCode);
}

} // namespace

void InstallLostDisplayHandler(int exitCode)
{
    LostDisplayExitCode = exitCode;
    // Once per process, whatever the number of application objects.
    static const bool registered = std::atexit(EndWhileRunning) == 0;
    Q_UNUSED(registered);
}
