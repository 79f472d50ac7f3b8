#include "toolkit/exceptionreporter.h"

#include "base/exceptions.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMetaMethod>
#include <QShortcut>

ExceptionReporter::ExceptionReporter(QString caption, std::function<void()> endRun)
    : m_caption(std::move(caption)), m_endRun(std::move(endRun))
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

bool ExceptionReporter::ask(std::exception_ptr error)
{
    // An error while the dialog is up ends the program as Cancel does.
    if (m_asking)
        return false;
    m_asking = true;
    bool ok = false;
    try {
        ok = showErrorDialog(m_caption, exceptionText(messageOf(error)));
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

bool ExceptionReporter::showErrorDialog(const QString &caption, const QString &text)
{
    // The text breaks its lines with CR LF; a Qt label wants LF alone.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(QMessageBox::Critical, caption, shown, QMessageBox::Ok | QMessageBox::Cancel);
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
