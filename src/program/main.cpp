// The program entry: builds the main window from its stored description and
// runs the event loop until the window is closed.
#include "platform/toolkitteardown.h"
#include "program/ustundenplan.h"
#include "toolkit/application.h"
#include "toolkit/formloader.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    // A failed run ends the process; where Qt can abort on hiding a window,
    // it ends before Qt hides any, with the exit code of a failed run.
    if (windowHidingMayAbort())
        application.OnRunFailed = [] { endProcessWithoutTeardown(TApplication::ExitFailure); };
    RequireDerivedFormResource = true;
    Application->Initialize();
    Application->CreateForm(fstundenplan);
    const int exitCode = Application->Run();
    if (toolkitTeardownMayHang())
        endProcessWithoutTeardown(exitCode);
    return exitCode;
}
