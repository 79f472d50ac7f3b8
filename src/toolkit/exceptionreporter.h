// The application's exception handling: every event handler of the
// program's windows runs through Dispatch, which catches what the handler
// throws and shows it in the error dialog. After OK the program goes on; any
// other answer, or an error while the dialog is up, ends the run.
#pragma once

#include "base/notifyevent.h"

#include <QString>

#include <exception>
#include <functional>

class ExceptionReporter : public TEventDispatcher
{
public:
    // Asks the user about an error: caption and text of the error dialog;
    // returns true for OK. Tests put their own answer in place of the dialog.
    using Prompt = std::function<bool(const QString &caption, const QString &text)>;

    // caption: the error dialog's caption. endRun: what ends the run when
    // the user does not answer OK.
    ExceptionReporter(QString caption, std::function<void()> endRun);

    // Runs an event handler, reporting whatever it throws.
    void Dispatch(const std::function<void()> &handler) override;
    // Shows the error dialog for error; ends the run unless the answer is OK.
    void Report(std::exception_ptr error);
    // Shows the error dialog for error; true when the answer is OK.
    bool Ask(std::exception_ptr error);

    void SetPrompt(Prompt prompt) { m_prompt = std::move(prompt); }

    // The error dialog that the user sees unless a test answers instead.
    static bool ShowErrorDialog(const QString &caption, const QString &text);
    // The error dialog's text for an error's message.
    static QString ExceptionText(const QString &message);
    static QString MessageOf(std::exception_ptr error);

private:
    QString m_caption;
    std::function<void()> m_endRun;
    Prompt m_prompt = ShowErrorDialog;
    bool m_asking = false;
};
