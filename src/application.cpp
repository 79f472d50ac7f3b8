#include "application.h"

#include "clientguards.h"
#include "resourceimage.h"

#include <QClipboard>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>

TApplication *Application = nullptr;
bool RequireDerivedFormResource = false;

namespace {

// Windows draws its grid lines light grey (clSilver); Qt's styles use a
// palette colour instead.
class TStyle : public QProxyStyle
{
public:
    TStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Table_GridLineColor)
            return static_cast<int>(qRgb(192, 192, 192));
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Windows positions and sizes are given in pixels; Qt must not rescale them
// for the screen.
int &PrepareToolkit(int &argc)
{
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    return argc;
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(PrepareToolkit(argc), argv), m_prompt(ShowErrorDialog)
{
    Application = this;
    setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    // The last window created goes first.
    while (!m_forms.empty())
        m_forms.pop_back();
    m_mainForm = nullptr;
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    setStyle(new TStyle);
    setPalette(style()->standardPalette());
    // The default GUI font: Arial's metrics at 9 points on a 96 DPI screen, as
    // on Windows, so that both grids show all their rows without scrolling.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    setFont(font);
    // The application icon; windows without an icon of their own show it.
    // The title bar and the taskbar use the small sizes; launchers take the
    // installed icons. Decoding the large ones would double start-up work.
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(ResourcePng(QStringLiteral(":/icons/stundenplan-%1.png").arg(size)));
    setWindowIcon(icon);
    // Lets the desktop match the window to its launcher entry.
    setDesktopFileName(QStringLiteral("de.stundenplan.stundenplan"));
    // Accessibility clients and the display server: see clientguards.h.
    InstallClientGuards();
}

bool TApplication::ShowErrorDialog(const QString &caption, const QString &text)
{
    // The text breaks its lines with CR LF; a Qt label wants LF alone.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(QMessageBox::Critical, caption, shown, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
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

QString TApplication::Title() const
{
    return QFileInfo(applicationFilePath()).completeBaseName();
}

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    if (!m_mainForm)
        m_mainForm = form.get();
    m_forms.push_back(std::move(form));
}

int TApplication::Run()
{
    if (!m_terminated && ShowMainForm && m_mainForm) {
        m_mainForm->show();
        m_mainForm->raise();
        m_mainForm->activateWindow();
    }
    if (!m_terminated)
        exec();
    return m_exitCode;
}

void TApplication::Terminate()
{
    m_terminated = true;
    emit Terminating();
    QCoreApplication::exit(m_exitCode);
}

void TApplication::Fail()
{
    m_exitCode = ExitFailure;
    for (const auto &form : m_forms)
        form->hide();
    Terminate();
}

void TApplication::Dispatch(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

QString TApplication::MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString TApplication::ExceptionText(const QString &message)
{
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text + QLatin1String("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                                "Press Cancel to kill the program.");
}

bool TApplication::Ask(const QString &message)
{
    // An error while the dialog is up ends the program as Cancel does.
    if (m_asking)
        return false;
    m_asking = true;
    bool ok = false;
    try {
        ok = m_prompt(Title(), ExceptionText(message));
    } catch (...) {
        ok = false;
    }
    m_asking = false;
    return ok;
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (!Ask(MessageOf(error)))
        Fail();
}

void TApplication::StartupFailed(std::exception_ptr error)
{
    // Whatever the answer, a program that could not build its window ends.
    Ask(MessageOf(error));
    Fail();
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // Handlers report their own errors through Dispatch; this only catches
    // what would otherwise end the process without a word.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}
