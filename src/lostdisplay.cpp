#include "lostdisplay.h"

#include "application.h"

#include <cstdlib>

namespace {

void EndWhileRunning()
{
    if (Application)
        std::_Exit(TApplication::ExitFailure);
}

} // namespace

void InstallLostDisplayHandler()
{
    // Registering the same handler again, for a later application object,
    // changes nothing: it acts once, or not at all.
    std::atexit(EndWhileRunning);
}
