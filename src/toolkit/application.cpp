#include "toolkit/application.h"

#include "atspiguard/atspiguard.h"
#include "base/resourceimage.h"
#include "controls/gridaccessible.h"
#include "platform/accessiblewindow.h"
#include "platform/lostdisplay.h"
#include "platform/startfailurereport.h"
#include "platform/startupplatformchoice.h"
#include "platform/systemlook.h"
#include "toolkit/formloader.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>

#include <algorithm>

TApplication *Application = nullptr;

// Qt's application object. Handlers report their own errors through the
// exception handling; this catches only what would otherwise end the process
// without a word.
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
            m_application.m_exceptions->report(std::current_exception());
            return false;
        }
    }

private:
    TApplication &m_application;
};

TApplication::TApplication(int argc, char **argv)
    : m_programName(argc > 0 && argv[0] ? argv[0] : "stundenplan")
{
    Application = this;
    m_toolkitArgv[0] = m_programName.data();
    {
        const StartupPlatformChoice platforms;
        const StartFailureReport report(&TApplication::Title, ExitFailure);
        m_toolkit = std::make_unique<Toolkit>(*this, m_toolkitArgc, m_toolkitArgv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    m_exceptions = std::make_unique<ExceptionReporter>(
        Title(), [this] { EndRunWithFailure(); }, [this] { RunFailed(); });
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
    QApplication::setStyle(newControlStyle());
    // Windows draws its controls the same in an active and an inactive
    // window; so must Qt, which otherwise repaints every control whenever
    // the window is activated or deactivated.
    QPalette palette = controlPalette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = QPalette::ColorRole(role);
        palette.setBrush(QPalette::Inactive, colorRole, palette.brush(QPalette::Active, colorRole));
    }
    QApplication::setPalette(palette);
    // Texts are drawn as Windows draws them: glyphs hinted to whole pixels,
    // with no shaping of Latin text, which also spares Qt most of its text
    // layout work.
    QFont font = defaultGuiFont();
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
        icon.addPixmap(resourceRgba(QStringLiteral(":/icons/stundenplan-%1.rgba").arg(size)));
    QApplication::setWindowIcon(icon);
    // Lets the desktop match the window to its launcher entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.stundenplan.stundenplan"));

    GridAccessible::install();
    installWindowAccessibility();
    // What lies outside the program: accessibility clients, and the display.
    installAtSpiGuard();
    installLostDisplayHandler(ExitFailure);
}

QString TApplication::Title()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TApplication::Build(TForm &form)
{
    form.SetOwner(*this);
    FormLoader(*m_exceptions).build(&form);
}

void TApplication::AddForm(TForm *form)
{
    if (!m_mainForm)
        m_mainForm = form;
    m_forms.push_back(form);
}

void TApplication::formDestroyed(TForm *form)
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
    QCoreApplication::exit(m_exitCode);
}

void TApplication::RunFailed()
{
    if (m_failed)
        return;
    m_failed = true;
    if (OnRunFailed)
        OnRunFailed();
}

void TApplication::EndRunWithFailure()
{
    m_exitCode = ExitFailure;
    RunFailed();
    for (TForm *form : m_forms)
        form->hide();
    Terminate();
}

void TApplication::StartupFailed(std::exception_ptr error)
{
    // Whatever the answer, a program that could not build its window ends.
    m_exceptions->ask(error, true);
    EndRunWithFailure();
}
