// The application's exception handling: every event handler of the
// program's windows runs through dispatch, which catches what the handler
// throws and shows it in the error dialog. After OK the program goes on; any
// other answer, or an error while the dialog is up, ends the run.
#pragma once

#include "base/notifyevent.h"

#include <QString>

#include <exception>
#include <functional>

class ExceptionReporter : public EventDispatcher
{
public:
    // Asks the user about an error: caption and text of the error dialog;
    // returns true for OK. Tests put their own answer in place of the dialog.
    using Prompt = std::function<bool(const QString &caption, const QString &text)>;

    // caption: the error dialog's caption. endRun: what ends the run when
    // the user does not answer OK.
    ExceptionReporter(QString caption, std::function<void()> endRun);

    // Runs an event handler, reporting whatever it throws.
    void dispatch(const std::function<void()> &handler) override;
    // Shows the error dialog for error; ends the run unless the answer is OK.
    void report(std::exception_ptr error);
    // Shows the error dialog for error; true when the answer is OK.
    bool ask(std::exception_ptr error);

    void setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }

    // The error dialog that the user sees unless a test answers instead.
    static bool showErrorDialog(const QString &caption, const QString &text);
    // The error dialog's text for an error's message.
    static QString exceptionText(const QString &message);
    static QString messageOf(std::exception_ptr error);

private:
    QString m_caption;
    std::function<void()> m_endRun;
    Prompt m_prompt = showErrorDialog;
    bool m_asking = false;
};
