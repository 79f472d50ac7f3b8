// The program entry: builds the main window from its stored description and
// runs the event loop until the window is closed.
#include "platform/toolkitteardown.h"
#include "program/ustundenplan.h"
#include "toolkit/application.h"
#include "toolkit/formloader.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    RequireDerivedFormResource = true;
    Application->Initialize();
    Application->CreateForm(fstundenplan);
    const int exitCode = Application->Run();
    if (toolkitTeardownMayHang())
        endProcessWithoutTeardown(exitCode);
    return exitCode;
}
