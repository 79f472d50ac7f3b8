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
    // the user does not answer OK.
    ExceptionReporter(QString caption, std::function<void()> endRun);

    // Calls the event handler handler, a method of receiver, with sender as
    // its Sender, reporting whatever it throws. The one place where a
    // handler's error is caught.
    void callHandler(QObject *receiver, const QMetaMethod &handler, QObject *sender);
    // Shows the error dialog for error; ends the run unless the answer is OK.
    void report(std::exception_ptr error);
    // Shows the error dialog for error; true when the answer is OK.
    bool ask(std::exception_ptr error);

private:
    static QString messageOf(std::exception_ptr error);
    // The error dialog's text for an error's message.
    static QString exceptionText(const QString &message);
    static bool showErrorDialog(const QString &caption, const QString &text);

    QString m_caption;
    std::function<void()> m_endRun;
    bool m_asking = false;
};
