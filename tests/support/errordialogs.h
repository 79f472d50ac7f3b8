// Answers the program's error dialogs as a user does, and records what each
// one said: the dialog is the real one, shown by the application's exception
// handling, and answered from the event loop that it runs.
#pragma once

#include "framesanswered.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

// The text that the error dialog shows for an error's message: the message
// with a full stop added where it has none, then the two lines that say what
// the answers do. The dialog's label breaks lines with LF where the text
// that Ctrl+C copies has CR LF.
inline QString errorDialogText(const QString &message,
                               const QString &lineBreak = QStringLiteral("\n"))
{
    const QString text = message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
    return text + lineBreak + lineBreak +
           QStringLiteral("Press OK to ignore and risk data corruption.") + lineBreak +
           QStringLiteral("Press Cancel to kill the program.");
}

class ErrorDialogs : public QObject
{
public:
    enum Answer {
        Ok,
        Cancel,
        // Something fails while the dialog is up: an event whose handler
        // throws is delivered from the dialog's own event loop.
        FailWhileShown,
    };

    Answer answer = Ok;
    QStringList captions;
    QStringList texts; // as the dialog shows them, lines broken with LF

    ErrorDialogs() { qApp->installEventFilter(this); }
    ~ErrorDialogs() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Answered once the frames of the windows are answered, as Qt then
        // hides the dialog, and a failed run the window.
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                QTimer::singleShot(0, box, [this, box] {
                    new FramesAnswered([this, box] { respond(box); }, box);
                });
        return false;
    }

private:
    // An object whose handler of one kind of event throws.
    class Failing : public QObject
    {
    protected:
        bool event(QEvent *event) override
        {
            if (event->type() == QEvent::User)
                throw std::runtime_error("failed while the dialog was shown");
            return QObject::event(event);
        }
    };

    void respond(QMessageBox *box)
    {
        captions << box->windowTitle();
        texts << box->text();
        switch (answer) {
        case Ok:
            box->button(QMessageBox::Ok)->click();
            break;
        case Cancel:
            box->button(QMessageBox::Cancel)->click();
            break;
        case FailWhileShown: {
            Failing failing;
            QEvent fail(QEvent::User);
            QCoreApplication::sendEvent(&failing, &fail);
            break;
        }
        }
    }
};
