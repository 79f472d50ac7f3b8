#include "toolkit/exceptionreporter.h"

#include "base/exceptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMessageBox>
#include <QMetaMethod>
#include <QShortcut>

namespace {

// The error dialog. It tells of its answer as it is given, before Qt hides
// the dialog, so that a run that the answer ends can end with every window
// still shown (platform/toolkitteardown.h says why): a button (clicked, or
// its key), or the desktop's close request (the close box, Alt+F4), which
// answers Cancel as the escape button does.
class ErrorBox : public QMessageBox
{
public:
    ErrorBox(const QString &caption, const QString &text,
             const std::function<void(bool ok)> &answered)
        : QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok | QMessageBox::Cancel),
          m_answered(answered)
    {
        connect(this, &QMessageBox::buttonClicked, this,
                [this](QAbstractButton *button) { tell(button == this->button(QMessageBox::Ok)); });
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (isVisible())
            tell(false);
        QMessageBox::closeEvent(event);
    }

private:
    void tell(bool ok)
    {
        // Once: Qt's own close of the answered dialog may come here too.
        if (m_told)
            return;
        m_told = true;
        if (m_answered)
            m_answered(ok);
    }

    std::function<void(bool ok)> m_answered;
    bool m_told = false;
};

} // namespace

ExceptionReporter::ExceptionReporter(QString caption, std::function<void()> endRun,
                                     std::function<void()> endingAnswer)
    : m_caption(std::move(caption)), m_endRun(std::move(endRun)),
      m_endingAnswer(std::move(endingAnswer))
{
}

void ExceptionReporter::callHandler(QObject *receiver, const QMetaMethod &handler, QObject *sender)
{
    // Called directly, the handler's exception comes straight back here.
    try {
        handler.invoke(receiver, Qt::DirectConnection, Q_ARG(QObject *, sender));
    } catch (...) {
        report(std::current_exception());
    }
}

void ExceptionReporter::report(std::exception_ptr error)
{
    if (!ask(error))
        m_endRun();
}

bool ExceptionReporter::ask(std::exception_ptr error, bool everyAnswerEndsRun)
{
    // An error while the dialog is up ends the program as Cancel does.
    if (m_asking)
        return false;
    m_asking = true;
    const auto answered = [this, everyAnswerEndsRun](bool ok) {
        if ((!ok || everyAnswerEndsRun) && m_endingAnswer)
            m_endingAnswer();
    };
    bool ok = false;
    try {
        ok = showErrorDialog(m_caption, exceptionText(messageOf(error)), answered);
    } catch (...) {
        ok = false;
    }
    m_asking = false;
    return ok;
}

QString ExceptionReporter::messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory");
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString ExceptionReporter::exceptionText(const QString &message)
{
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text + QLatin1String("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                                "Press Cancel to kill the program.");
}

bool ExceptionReporter::showErrorDialog(const QString &caption, const QString &text,
                                        const std::function<void(bool ok)> &answered)
{
    // The text breaks its lines with CR LF; a Qt label wants LF alone.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ErrorBox box(caption, shown, answered);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    // A screen reader announces an alert with those of its labels that
    // cannot take the focus (Orca from version 51 on): the text must not be
    // selectable, as the box's style would make it, to be read. A Windows
    // message box's text is not selectable either; Ctrl+C copies it.
    box.setTextInteractionFlags(Qt::NoTextInteraction);
    // Ctrl+C copies the dialog as a Windows message box does, so that the
    // user can pass the error on.
    const QString rule = QStringLiteral("---------------------------\r\n");
    const QString copy = rule + caption + QLatin1String("\r\n") + rule + text +
                         QLatin1String("\r\n") + rule + QLatin1String("OK   Cancel   \r\n") + rule;
    QShortcut shortcut(QKeySequence::Copy, &box);
    QObject::connect(&shortcut, &QShortcut::activated, &box,
                     [copy] { QGuiApplication::clipboard()->setText(copy); });
    return box.exec() == QMessageBox::Ok;
}
