// The application's exception handling: every event handler of the
// program's windows runs through callHandler, which catches what the
// handler throws and shows it in the error dialog. After OK the program goes
// on; any other answer, or an error while the dialog is up, ends the run.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QMetaMethod;
class QObject;

class ExceptionReporter
{
public:
    // caption: the error dialog's caption. endRun: what ends the run when
    // the user does not answer OK. endingAnswer: told of an answer that ends
    // the run as soon as it is given, while the dialog is still shown.
    ExceptionReporter(QString caption, std::function<void()> endRun,
                      std::function<void()> endingAnswer = {});

    // Calls the event handler handler, a method of receiver, with sender as
    // its Sender, reporting whatever it throws. The one place where a
    // handler's error is caught.
    void callHandler(QObject *receiver, const QMetaMethod &handler, QObject *sender);
    // Shows the error dialog for error; ends the run unless the answer is OK.
    void report(std::exception_ptr error);
    // Shows the error dialog for error; true when the answer is OK.
    // everyAnswerEndsRun: the caller ends the run whatever the answer (a
    // failed start), so that OK too is an answer that ends it.
    bool ask(std::exception_ptr error, bool everyAnswerEndsRun = false);

private:
    static QString messageOf(std::exception_ptr error);
    // The error dialog's text for an error's message.
    static QString exceptionText(const QString &message);
    // Shows the dialog; answered(ok) is called at the answer, before Qt
    // hides the dialog. True when the answer is OK.
    static bool showErrorDialog(const QString &caption, const QString &text,
                                const std::function<void(bool ok)> &answered);

    QString m_caption;
    std::function<void()> m_endRun;
    std::function<void()> m_endingAnswer;
    bool m_asking = false;
};
