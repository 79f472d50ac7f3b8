// The application object: start-up, the event loop and the end of the run,
// in place of a component library's application object.
//
// It owns Qt's application object and the windows it creates, which it
// builds from their stored descriptions. Their event handlers run through
// its exception handling (ExceptionReporter). A run that an error ends exits
// with ExitFailure; every ordinary end exits with ExitSuccess.
#pragma once

#include "toolkit/exceptionreporter.h"
#include "toolkit/form.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication : public QObject, public FormOwner
{
    Q_OBJECT

public:
    static constexpr int ExitSuccess = 0;
    static constexpr int ExitFailure = 217;

    // Starts Qt for the program argv[0]. The program takes no options, so
    // every other argument is ignored, Qt's own ones included. A display that
    // cannot be reached ends the process with ExitFailure.
    TApplication(int argc, char **argv);
    ~TApplication() override;

    // Brings up what every window shares: style, default font, application
    // icon, accessibility and the guards against what lies outside.
    void Initialize();

    // Creates a window of class T from its stored description and stores it
    // in reference; the first window created becomes the main window. When
    // building it fails, reference is reset, the error is shown and the run
    // ends with ExitFailure.
    template <typename T> void CreateForm(T *&reference);

    // Shows the main window and runs the event loop until Terminate; returns
    // the process exit code.
    int Run();
    void Terminate() override;
    // Whether the run has been told to end, and with what exit code, as the
    // component library's application object tells it.
    bool Terminated() const { return m_terminated; }
    int ExitCode() const { return m_exitCode; }

    // Called once a run has failed, before any of its windows is hidden: at
    // the answer to the error dialog that ends the run, while the dialog is
    // still shown, or as an error ends the run without one. Empty unless set.
    std::function<void()> OnRunFailed;

    TForm *MainForm() const override { return m_mainForm; }
    // The executable's file name without directory and extension.
    static QString Title();

private:
    class Toolkit;

    // Reads the window's description into it and runs its creation event.
    void Build(TForm &form);
    void StartupFailed(std::exception_ptr error);
    void RunFailed();
    void EndRunWithFailure();
    void AddForm(TForm *form);
    void formDestroyed(TForm *form) override;

    // What Qt sees of the command line: the program's name alone. Qt keeps
    // referring to it for as long as it runs.
    std::string m_programName;
    int m_toolkitArgc = 1;
    char *m_toolkitArgv[2] = {nullptr, nullptr};
    std::unique_ptr<Toolkit> m_toolkit;

    std::unique_ptr<ExceptionReporter> m_exceptions;
    std::vector<TForm *> m_forms; // owned; destroyed last created first
    TForm *m_mainForm = nullptr;
    bool m_terminated = false;
    bool m_failed = false;
    int m_exitCode = ExitSuccess;
};

// The one application object; it exists while main's TApplication does.
extern TApplication *Application;

template <typename T> void TApplication::CreateForm(T *&reference)
{
    std::unique_ptr<T> form;
    try {
        form = std::make_unique<T>();
        reference = form.get();
        Build(*form);
    } catch (...) {
        reference = nullptr;
        form.reset();
        StartupFailed(std::current_exception());
        return;
    }
    AddForm(form.release());
}
