#include "application.h"

#include "clientguards.h"
#include "form.h"
#include "resourceimage.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
// Lean: the full header brings winspool.h, whose macro AddForm renames ours.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

TApplication *Application = nullptr;
bool RequireDerivedFormResource = false;

namespace {

#ifdef Q_OS_WIN
// The manifest asks Windows for its visual styles, so the controls take the
// native look; Fusion serves where the style plugin was not deployed.
QStyle *BaseStyle()
{
    if (QStyle *style = QStyleFactory::create(QStringLiteral("windowsvista")))
        return style;
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

// The system's default GUI font (DEFAULT_GUI_FONT) as GDI realises it: the
// face it draws with and the character height in pixels. Qt's own default
// there is the message font (Segoe UI 9 pt), taller than the grids' rows allow.
QFont DefaultFont()
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    wchar_t face[LF_FACESIZE] = {};
    TEXTMETRICW metrics{};
    const bool known = GetTextFaceW(dc, LF_FACESIZE, face) > 0 && GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    QFont font = QApplication::font();
    if (known) {
        font.setFamily(QString::fromWCharArray(face));
        font.setPixelSize(int(metrics.tmHeight - metrics.tmInternalLeading));
    }
    return font;
}
#else
QStyle *BaseStyle()
{
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

// The default GUI font: Arial's metrics at 9 points on a 96 DPI screen, as
// on Windows, so that both grids show all their rows without scrolling.
QFont DefaultFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    return font;
}
#endif

// Windows draws its grid lines light grey (clSilver); Qt's styles use a
// palette colour instead.
class SilverGridLineStyle : public QProxyStyle
{
public:
    SilverGridLineStyle() : QProxyStyle(BaseStyle()) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Table_GridLineColor)
            return static_cast<int>(qRgb(192, 192, 192));
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Sets an environment variable that Qt reads while it starts, for as long as
// the object lives, unless the user has set it.
class ScopedDefaultEnvironment
{
public:
    ScopedDefaultEnvironment(const char *name, const char *value)
        : m_name(name), m_set(!qEnvironmentVariableIsSet(name))
    {
        if (m_set)
            qputenv(name, value);
    }
    ~ScopedDefaultEnvironment()
    {
        if (m_set)
            qunsetenv(m_name);
    }
    ScopedDefaultEnvironment(const ScopedDefaultEnvironment &) = delete;
    ScopedDefaultEnvironment &operator=(const ScopedDefaultEnvironment &) = delete;

private:
    const char *m_name;
    bool m_set;
};

// What the user is told when Qt cannot bring up its platform, typically for
// want of a display.
QString PlatformFailure()
{
    const QString platform =
        qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    if (!platform.isEmpty() && platform != QLatin1String("xcb"))
        return QStringLiteral("the window system \"%1\" cannot be started").arg(platform);
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("no X display to show it on (DISPLAY is not set)");
    return QStringLiteral("the X display \"%1\" cannot be reached").arg(display);
}

// While Qt starts: a platform that it cannot bring up ends the program with
// one line and ExitFailure, where Qt would abort with a core dump after
// several lines of its own.
class StartFailureReport
{
public:
    StartFailureReport() : m_previous(qInstallMessageHandler(Report)) {}
    ~StartFailureReport() { qInstallMessageHandler(m_previous); }
    StartFailureReport(const StartFailureReport &) = delete;
    StartFailureReport &operator=(const StartFailureReport &) = delete;

private:
    static void Report(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtFatalMsg) {
            const QString program =
                QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
            std::fprintf(
                stderr, "%s: cannot open the window: %s\n",
                qUtf8Printable(program.isEmpty() ? QStringLiteral("stundenplan") : program),
                qUtf8Printable(PlatformFailure()));
            std::_Exit(TApplication::ExitFailure);
        }
        // The platform plugin's own account of the failure: the line above
        // says it.
        const QLatin1String category(context.category ? context.category : "");
        if (category == QLatin1String("qt.qpa.xcb") || category == QLatin1String("qt.qpa.plugin"))
            return;
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    }

    QtMessageHandler m_previous;
};

} // namespace

// Qt's application object. Handlers report their own errors through
// Dispatch; this catches only what would otherwise end the process without a
// word.
class TApplication::Toolkit : public QApplication
{
public:
    Toolkit(TApplication &application, int &argc, char **argv)
        : QApplication(argc, argv), m_application(application)
    {
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            m_application.HandleException(std::current_exception());
            return false;
        }
    }

private:
    TApplication &m_application;
};

TApplication::TApplication(int argc, char **argv)
    : m_programName(argc > 0 && argv[0] ? argv[0] : "stundenplan"), m_prompt(ShowErrorDialog)
{
    Application = this;
    m_toolkitArgv[0] = m_programName.data();
    {
        // Windows positions and sizes are given in pixels; Qt must not
        // rescale them for the screen.
        const ScopedDefaultEnvironment pixels("QT_ENABLE_HIGHDPI_SCALING", "0");
        const StartFailureReport report;
        m_toolkit = std::make_unique<Toolkit>(*this, m_toolkitArgc, m_toolkitArgv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    // The last window created goes first; each leaves the list as it goes.
    while (!m_forms.empty())
        delete m_forms.back();
    m_toolkit.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    QApplication::setStyle(new SilverGridLineStyle);
    // Windows draws its controls the same in an active and an inactive
    // window; so must Qt, which otherwise repaints every control whenever
    // the window is activated or deactivated.
    QPalette palette = QApplication::style()->standardPalette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = QPalette::ColorRole(role);
        palette.setBrush(QPalette::Inactive, colorRole, palette.brush(QPalette::Active, colorRole));
    }
    QApplication::setPalette(palette);
    // Texts are drawn as Windows draws them: glyphs hinted to whole pixels,
    // with no shaping of Latin text, which also spares Qt most of its text
    // layout work.
    QFont font = DefaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(font);
#ifndef Q_OS_WIN
    // The title asks for Arial. Where fontconfig offers Liberation Sans for
    // it, Qt would search all fallbacks before it takes that face; naming it
    // spares the search. Windows keeps its own Arial.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
#endif
    // The application icon; windows without an icon of their own show it.
    // The title bar and the taskbar use the small sizes; launchers take the
    // installed icons. Decoding the large ones would double start-up work.
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(ResourceRgba(QStringLiteral(":/icons/stundenplan-%1.rgba").arg(size)));
    QApplication::setWindowIcon(icon);
    // Lets the desktop match the window to its launcher entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.stundenplan.stundenplan"));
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
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TApplication::AddForm(TForm *form)
{
    if (!m_mainForm)
        m_mainForm = form;
    m_forms.push_back(form);
}

void TApplication::RemoveForm(TForm *form)
{
    m_forms.erase(std::remove(m_forms.begin(), m_forms.end(), form), m_forms.end());
    if (m_mainForm == form)
        m_mainForm = nullptr;
}

int TApplication::Run()
{
    if (!m_terminated && m_mainForm) {
        m_mainForm->show();
        m_mainForm->raise();
        m_mainForm->activateWindow();
    }
    if (!m_terminated)
        QApplication::exec();
    return m_exitCode;
}

void TApplication::Terminate()
{
    m_terminated = true;
    emit Terminating();
    QCoreApplication::exit(m_exitCode);
}

void TApplication::EndRunWithFailure()
{
    m_exitCode = ExitFailure;
    for (TForm *form : m_forms)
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
        EndRunWithFailure();
}

void TApplication::StartupFailed(std::exception_ptr error)
{
    // Whatever the answer, a program that could not build its window ends.
    Ask(MessageOf(error));
    EndRunWithFailure();
}
