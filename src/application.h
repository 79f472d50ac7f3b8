// The application object: start-up, the event loop, error reporting and the
// end of the run, in place of a component library's application object.
//
// It owns Qt's application object and the windows it creates. Every event
// handler of those windows runs through Dispatch, which catches what the
// handler throws and shows it in the error dialog: after OK the program goes
// on, any other answer ends it. A run that an error ends exits with
// ExitFailure; every ordinary end exits with ExitSuccess.
#pragma once

#include "notifyevent.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

class TApplication : public QObject, public TEventDispatcher
{
    Q_OBJECT

public:
    static constexpr int ExitSuccess = 0;
    static constexpr int ExitFailure = 217;

    // Asks the user about an error: caption and text of the error dialog;
    // returns true for OK. Tests put their own answer in place of the dialog.
    using ExceptionPrompt = std::function<bool(const QString &caption, const QString &text)>;

    // Starts Qt for the program argv[0]. The program takes no options, so
    // every other argument is ignored, Qt's own ones included. A display that
    // cannot be reached ends the process with ExitFailure.
    TApplication(int argc, char **argv);
    ~TApplication() override;

    // Brings up what every window shares: style, default font, application icon.
    void Initialize();

    // Creates a window of class T from its stored description and stores it
    // in reference; the first window created becomes the main window. When
    // building it fails, reference is reset, the error is shown and the run
    // ends with ExitFailure.
    template <typename T> void CreateForm(T *&reference);

    // Shows the main window and runs the event loop until Terminate; returns
    // the process exit code.
    int Run();
    // Marks the application as terminated; the event loop ends after its pass.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    int ExitCode() const { return m_exitCode; }

    TForm *MainForm() const { return m_mainForm; }
    // The executable's file name without directory and extension.
    QString Title() const;

    // Runs an event handler, reporting whatever it throws.
    void Dispatch(const std::function<void()> &handler) override;
    // Shows the error dialog for error; ends the run unless the answer is OK.
    void HandleException(std::exception_ptr error);

    void SetExceptionPrompt(ExceptionPrompt prompt) { m_prompt = std::move(prompt); }
    // The error dialog that the user sees unless a test answers instead.
    static bool ShowErrorDialog(const QString &caption, const QString &text);
    // The error dialog's text for an error's message.
    static QString ExceptionText(const QString &message);
    static QString MessageOf(std::exception_ptr error);

signals:
    // Raised by each Terminate, before the event loop ends.
    void Terminating();

private:
    friend class TForm; // a window leaves the list when it is destroyed
    class Toolkit;

    bool Ask(const QString &message);
    void EndRunWithFailure();
    void AddForm(TForm *form);
    void RemoveForm(TForm *form);
    void StartupFailed(std::exception_ptr error);

    // What Qt sees of the command line: the program's name alone. Qt keeps
    // referring to it for as long as it runs.
    std::string m_programName;
    int m_toolkitArgc = 1;
    char *m_toolkitArgv[2] = {nullptr, nullptr};
    std::unique_ptr<Toolkit> m_toolkit;

    std::vector<TForm *> m_forms; // owned; destroyed last created first
    TForm *m_mainForm = nullptr;
    ExceptionPrompt m_prompt;
    bool m_terminated = false;
    bool m_asking = false;
    int m_exitCode = ExitSuccess;
};

// The one application object; it exists while main's TApplication does.
extern TApplication *Application;

// While true, creating a window whose class has no stored description fails
// instead of giving an empty window.
extern bool RequireDerivedFormResource;

template <typename T> void TApplication::CreateForm(T *&reference)
{
    std::unique_ptr<T> form;
    try {
        form = std::make_unique<T>();
        reference = form.get();
        form->Load(*this);
    } catch (...) {
        reference = nullptr;
        form.reset();
        StartupFailed(std::current_exception());
        return;
    }
    AddForm(form.release());
}
