// The window system from the environment: which platforms Qt is to try at
// start-up, what the user is told when none starts, and which of Qt's
// messages say that the display went away.
#include "platform/lostdisplay.h"
#include "platform/windowsystem.h"

#include <QTest>

// Each test is a pair of slots that Qt Test matches by name: the one ending in _data fills a
// table, and its partner runs once for each row. Renaming one slot without the other breaks the
// pair. The environment goes in as a plain struct, so a row describes a session without setting
// variables in the test's own process.
class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void startup_data();
    void startup();
    void windowsStartup_data();
    void windowsStartup();
    void lostDisplay_data();
    void lostDisplay();
};

// The first four columns are the input, the last two the expected results. Values are streamed in
// column order, so a new column needs a value in every row.
void TestWindowSystem::startup_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("platforms");
    QTest::addColumn<QString>("failure");

    // An empty result means that the program sets no platform; startup() relies on that to keep
    // the row's own one.
    const QString qtsChoice; // Qt's own choice stands
    // Qt tries the list from left to right, so Wayland remains as the fallback when xcb does not
    // start.
    const QString x11First = QStringLiteral("xcb;wayland");
    // The message quotes the display, so this text fits only rows whose display is ":1".
    const QString xUnreachable = QStringLiteral("the X display \":1\" cannot be reached");
    const QString noDisplay = QStringLiteral("no X display to show it on (DISPLAY is not set)");

    // Sessions as desktops set them up.
    QTest::newRow("X11 session") << ""
                                 << ":1"
                                 << ""
                                 << "x11" << qtsChoice << xUnreachable;
    QTest::newRow("X11 without a session type") << ""
                                                << ":1"
                                                << ""
                                                << "" << qtsChoice << xUnreachable;
    // Traced through startup(): the platforms come out as "xcb;wayland", xcb is the first of them,
    // and so the failure names display ":1" although "wayland-0" is set too.
    QTest::newRow("Wayland session with Xwayland") << ""
                                                   << ":1"
                                                   << "wayland-0"
                                                   << "wayland" << x11First << xUnreachable;
    QTest::newRow("Wayland display and X display, no session type")
        << ""
        << ":1"
        << "wayland-0"
        << "" << x11First << xUnreachable;
    // Qt would try Wayland's default display, wayland-0.
    QTest::newRow("Wayland session type and X display only")
        << ""
        << ":1"
        << ""
        << "wayland" << x11First << xUnreachable;
    // With no X display there is nothing to put first, and the failure quotes the Wayland display
    // by name.
    QTest::newRow("Wayland alone")
        << ""
        << ""
        << "wayland-0"
        << "wayland" << qtsChoice << "the Wayland display \"wayland-0\" cannot be reached";
    // The session type gives no display name to quote, so the message falls back to the missing X
    // display.
    QTest::newRow("Wayland session type alone") << ""
                                                << ""
                                                << ""
                                                << "wayland" << qtsChoice << noDisplay;
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "" << qtsChoice << noDisplay;
    QTest::newRow("a text console's session type") << ""
                                                   << ""
                                                   << ""
                                                   << "tty" << qtsChoice << noDisplay;

    // The user's QT_QPA_PLATFORM always wins; the first of its platforms is
    // the one named when it fails.
    QTest::newRow("user: wayland in a Wayland session")
        << "wayland"
        << ":1"
        << "wayland-0"
        << "wayland" << qtsChoice << "the window system \"wayland\" cannot be started";
    QTest::newRow("user: xcb") << "xcb"
                               << ":1"
                               << "wayland-0"
                               << "wayland" << qtsChoice << xUnreachable;
    // The Wayland display is there, but the user asked for xcb alone, so the message speaks only
    // of X.
    QTest::newRow("user: xcb without a display") << "xcb"
                                                 << ""
                                                 << "wayland-0"
                                                 << "wayland" << qtsChoice << noDisplay;
    QTest::newRow("user: a list, Wayland first")
        << "wayland;xcb"
        << ":1"
        << "wayland-0"
        << "wayland" << qtsChoice << "the window system \"wayland\" cannot be started";
    // The same list as x11First, yet the expected result is empty: the user has already set it,
    // and the program adds nothing.
    QTest::newRow("user: a list, X11 first") << "xcb;wayland"
                                             << ":1"
                                             << "wayland-0"
                                             << "wayland" << qtsChoice << xUnreachable;
    // What follows the colon are options for the platform. The message leaves them out and names
    // just "offscreen".
    QTest::newRow("user: a platform with options")
        << "offscreen:fontengine=freetype"
        << ":1"
        << ""
        << "x11" << qtsChoice << "the window system \"offscreen\" cannot be started";
}

void TestWindowSystem::startup()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, sessionType);
    // The fields are filled by position and are all strings, so two swapped ones would still
    // compile and test the wrong session.
    const WindowSystemEnvironment environment{platform, display, waylandDisplay, sessionType};

    // A failed comparison leaves the function, so the failure text is then not checked for that
    // row.
    QTEST(startupPlatforms(environment), "platforms");
    // Qt starts with the program's platforms where it sets them, and the
    // message names the first of those.
    WindowSystemEnvironment started = environment;
    // An empty result must not be copied, or it would wipe the user's choice: in the row "user:
    // xcb" the platform has to stay "xcb" for the message to name the X display.
    if (!startupPlatforms(environment).isEmpty())
        started.platform = startupPlatforms(environment);
    QTEST(startFailure(started), "failure");
}

void TestWindowSystem::windowsStartup_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platforms");

    // Qt's windows platform, its texts drawn with GDI as the common
    // controls draw theirs; a platform of the user's stays theirs.
    const QString gdi = QStringLiteral("windows:fontengine=gdi");
    QTest::newRow("nothing set") << ""
                                 << "" << gdi;
    // DISPLAY makes no difference here: the result is the same as with nothing set.
    QTest::newRow("under Wine, an X display passed on") << ""
                                                        << ":1" << gdi;
    QTest::newRow("user: DirectWrite") << "windows:fontengine=directwrite"
                                       << ""
                                       << "";
    QTest::newRow("user: offscreen") << "offscreen"
                                     << ""
                                     << "";
}

void TestWindowSystem::windowsStartup()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    const WindowSystemEnvironment environment{platform, display, {}, {}};
    QTEST(windowsStartupPlatforms(environment), "platforms");
}

void TestWindowSystem::lostDisplay_data()
{
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("lost");

    const QString x11 =
        QStringLiteral("The X11 connection broke (error 1). Did the X11 server die?");
    const QString wayland =
        QStringLiteral("The Wayland connection broke. Did the Wayland compositor die?");
    QTest::newRow("X server gone") << QtWarningMsg << x11 << true;
    QTest::newRow("compositor gone") << QtWarningMsg << wayland << true;
    // This wording lacks "broke", so a match on that word alone would miss it.
    QTest::newRow("Wayland protocol error")
        << QtWarningMsg << "The Wayland connection experienced a fatal error: Protocol error"
        << true;
    QTest::newRow("as a critical message") << QtCriticalMsg << wayland << true;
    QTest::newRow("as a fatal message") << QtFatalMsg << x11 << true;
    // Only Qt's own warning ends the run: the same words in a debug or an
    // information message, or elsewhere in a warning, do not.
    QTest::newRow("debug message") << QtDebugMsg << x11 << false;
    // QtInfoMsg has the highest number in QtMsgType, above QtFatalMsg, so a test for "at least
    // QtWarningMsg" would wrongly let this row through.
    QTest::newRow("information") << QtInfoMsg << wayland << false;
    // The whole text is present but not at the start, so a plain search for it would fail this
    // row.
    QTest::newRow("quoted in a warning") << QtWarningMsg << "said: " + wayland << false;
    QTest::newRow("another xcb warning")
        << QtWarningMsg << "QXcbConnection: XCB error: 3 (BadWindow)" << false;
    // Starting with "Wayland" is not enough; the message has to be about the connection.
    QTest::newRow("another Wayland warning")
        << QtWarningMsg << "Wayland does not support QWindow::requestActivate()" << false;
    QTest::newRow("empty warning") << QtWarningMsg << QString() << false;
}

void TestWindowSystem::lostDisplay()
{
    QFETCH(QtMsgType, type);
    QFETCH(QString, message);
    QTEST(reportsLostDisplay(type, message), "lost");
}

// This main creates no application object, so the tests run without any display; a test that needs
// one would need another main.
QTEST_APPLESS_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
