// Random keyboard, mouse and resize input against the real window. After
// every event the window must still be open and its state one that the
// program allows. The events come from a seed that the test prints; set
// STUNDENPLAN_INPUT_SEED to replay a run and STUNDENPLAN_INPUT_EVENTS to
// change its length.
#include "programrun.h"

#include <random>

namespace {

// Feeds the real window a seeded stream of key, mouse and resize events and checks its invariants
// as it goes. Driver owns the generator and the invariants: step() sends one event or declines,
// then the test counts it, lets Qt process what it caused and calls check(). One test withholds
// the input that would close the window and runs a fixed number of events. The other permits
// closing and works inside the program's event loop until the window closes, a check fails or the
// limit is reached. Both rely on init() having created the global form.
bool isCloseButton(const QWidget *w)
{
    // isAncestorOf() does not count the widget itself, so the button needs its own comparison.
    return w && (w == fstundenplan->BitBtn1 || fstundenplan->BitBtn1->isAncestorOf(w));
}

// Drives the window with random events and checks it after each one.
class Driver
{
public:
    // With mayClose false, step() declines events that would press the close button or send its
    // key.
    Driver(quint32 seed, bool mayClose) : m_random(seed), m_mayClose(mayClose) {}

    // Counted by the caller, not by step(), so declined events stay out of it.
    int events = 0;
    qint64 checks = 0;
    // Written just before an event is sent; a declined event leaves the previous text in place.
    QString lastEvent;

    // Sends one event; returns false when none fitted this time.
    bool step()
    {
        // 0 to 49 gives a key, 50 to 89 the mouse and 90 to 99 a resize, so half, two fifths and a
        // tenth of the draws.
        const int kind = pick(100);
        if (kind < 50)
            return key();
        if (kind < 90)
            return mouse();
        const QSize size(1 + pick(2000), 1 + pick(2000));
        lastEvent = QStringLiteral("resize to %1x%2").arg(size.width()).arg(size.height());
        fstundenplan->resize(size);
        return true;
    }

    // Returns what is wrong with the window's state, or an empty string.
    QString check()
    {
        ++checks;
        return m_invariants.check();
    }

private:
    // Both bounds of the distribution are inclusive, so this yields 0 to n - 1, and n must be at
    // least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    bool key()
    {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = fstundenplan;
        Qt::Key key;
        // Starts out empty, which the digits and most of the unshifted special keys rely on.
        Qt::KeyboardModifiers modifiers;
        const int kind = pick(10);
        if (kind < 4) { // a letter, with or without Shift or Alt
            const int letter = pick(26);
            key = Qt::Key(Qt::Key_A + letter);
            modifiers = QList<Qt::KeyboardModifiers>{Qt::NoModifier, Qt::ShiftModifier,
                                                     Qt::AltModifier}[pick(3)];
            // C is withheld with Shift or Alt as well; Ctrl+C comes from the copy keys below and
            // is still sent.
            if (key == Qt::Key_C && !m_mayClose)
                return false;
        } else if (kind < 5) {
            key = Qt::Key(Qt::Key_0 + pick(10));
        } else if (kind < 6) {
            static const QList<Qt::Key> copyKeys{Qt::Key_C, Qt::Key_V, Qt::Key_X};
            key = copyKeys[pick(3)];
            modifiers = Qt::ControlModifier;
        } else {
            static const QList<Qt::Key> keys{
                Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Left,      Qt::Key_Right,
                Qt::Key_Up,     Qt::Key_Down,    Qt::Key_Return,    Qt::Key_Enter,
                Qt::Key_Escape, Qt::Key_Delete,  Qt::Key_Backspace, Qt::Key_Space,
                Qt::Key_Home,   Qt::Key_End,     Qt::Key_PageUp,    Qt::Key_PageDown};
            key = keys[pick(keys.size())];
            // Backtab is what Qt reports for Shift+Tab, so it always carries Shift; the other keys
            // get it one time in four.
            if (key == Qt::Key_Backtab)
                modifiers = Qt::ShiftModifier;
            else if (pick(4) == 0)
                modifiers = Qt::ShiftModifier;
            // These keys can press a focused button, so they are held back when the close button
            // is the target.
            const bool clicks =
                key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
            if (clicks && isCloseButton(target) && !m_mayClose)
                return false;
        }
        lastEvent = QStringLiteral("key %1 on %2")
                        .arg(QKeySequence(QKeyCombination(modifiers, key)).toString(),
                             target->objectName());
        QTest::keyClick(target, key, modifiers);
        return true;
    }

    bool mouse()
    {
        const QSize size = fstundenplan->size();
        // Window coordinates; qMax keeps pick() valid should a side be 0.
        const QPoint from(pick(qMax(1, size.width())), pick(qMax(1, size.height())));
        // Half the time both points are equal, a plain click; otherwise it is a drag.
        const QPoint to =
            pick(2) ? from : QPoint(pick(qMax(1, size.width())), pick(qMax(1, size.height())));
        QWidget *target = fstundenplan->childAt(from);
        if (!target)
            target = fstundenplan;
        // Only the starting point matters: the release goes to the pressed widget too, so a drag
        // that ends over the close button does not click it.
        if (isCloseButton(target) && !m_mayClose)
            return false;
        const Qt::MouseButton button = pick(5) == 0 ? Qt::RightButton : Qt::LeftButton;
        const Qt::KeyboardModifiers modifiers = pick(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
        lastEvent = QStringLiteral("mouse from (%1,%2) to (%3,%4) on %5")
                        .arg(from.x())
                        .arg(from.y())
                        .arg(to.x())
                        .arg(to.y())
                        .arg(QLatin1String(target->metaObject()->className()));
        // Both points are mapped to the pressed widget, so the end may lie outside it: for a child
        // at (100,50), a drag from (110,60) to (90,60) runs from (10,10) to (-10,10).
        const QPoint start = target->mapFrom(fstundenplan, from);
        const QPoint end = target->mapFrom(fstundenplan, to);
        QTest::mousePress(target, button, modifiers, start);
        if (end != start)
            QTest::mouseMove(target, end);
        QTest::mouseRelease(target, button, modifiers, end);
        return true;
    }

    std::mt19937 m_random;
    bool m_mayClose;
    WindowInvariants m_invariants;
};

} // namespace

// Qt Test calls init() and cleanup() around each test function, so neither test inherits the
// other's window.
class TestRandomInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void randomEvents();
    void randomEventsUntilClosed();

private:
    std::unique_ptr<ProgramRun> m_run;
};

void TestRandomInput::init()
{
    m_run = std::make_unique<ProgramRun>();
    Application->CreateForm(fstundenplan);
    QVERIFY(fstundenplan);
}

void TestRandomInput::cleanup()
{
    // Also runs after a failed test, so the run ends before the next init().
    m_run.reset();
}

void TestRandomInput::randomEvents()
{
    const quint32 seed = seedFromEnvironment("STUNDENPLAN_INPUT_SEED");
    const int wanted = countFromEnvironment("STUNDENPLAN_INPUT_EVENTS", 100000);
    qInfo("[figures] random input: seed %u (replay with STUNDENPLAN_INPUT_SEED=%u)", seed, seed);
    fstundenplan->show();
    QVERIFY(waitForActiveWindow(fstundenplan));

    Driver driver(seed, false);
    // Checked once up front, so that a bad starting state is not blamed on the first event.
    QString error = driver.check();
    QVERIFY2(error.isEmpty(),
             qPrintable(QStringLiteral("seed %1, before any event: %2").arg(seed).arg(error)));
    while (driver.events < wanted) {
        if (!driver.step())
            continue;
        ++driver.events;
        // Delivers the pending events, such as repaints, so the check sees their effect.
        QCoreApplication::processEvents();
        error = driver.check();
        if (!error.isEmpty())
            QFAIL(qPrintable(QStringLiteral("seed %1, event %2 (%3): %4")
                                 .arg(seed)
                                 .arg(driver.events)
                                 .arg(driver.lastEvent, error)));
    }
    qInfo("[figures] random input: %d events, %lld invariant checks, all held", driver.events,
          driver.checks);
}

void TestRandomInput::randomEventsUntilClosed()
{
    const quint32 seed = seedFromEnvironment("STUNDENPLAN_INPUT_SEED");
    const int most = countFromEnvironment("STUNDENPLAN_INPUT_EVENTS", 20000);
    qInfo("[figures] random input with close: seed %u (replay with STUNDENPLAN_INPUT_SEED=%u)",
          seed, seed);
    Driver driver(seed, true);
    QString error;
    bool closedByInput = false;
    // The events arrive while the program's own event loop runs.
    const int exitCode = runGuarded(
        [&] {
            // An error only ends the loop here; it is reported after the event loop has returned.
            while (driver.events < most && error.isEmpty()) {
                if (!driver.step())
                    continue;
                ++driver.events;
                // Must come before the check, which expects an open window; a run closed by event
                // 57 has therefore made 56 checks.
                if (Application->Terminated()) {
                    closedByInput = true;
                    return;
                }
                QCoreApplication::processEvents();
                error = driver.check();
            }
            // The close key ends any run that the random events did not end.
            QTest::keyClick(fstundenplan, Qt::Key_C);
        },
        QStringLiteral("seed %1").arg(seed));
    // Comes before the exit code, so a broken invariant is reported with the event that caused it.
    QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("seed %1, event %2 (%3): %4")
                                             .arg(seed)
                                             .arg(driver.events)
                                             .arg(driver.lastEvent, error)));
    QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("seed %1: exit code %2 after event %3 (%4)")
                                           .arg(seed)
                                           .arg(exitCode)
                                           .arg(driver.events)
                                           .arg(driver.lastEvent)));
    qInfo("[figures] random input with close: %d events, %lld invariant checks, ended by %s with "
          "exit code %d",
          driver.events, driver.checks, closedByInput ? qPrintable(driver.lastEvent) : "the key C",
          exitCode);
}

// This main creates no application object itself.
QTEST_APPLESS_MAIN(TestRandomInput)
#include "tst_randominput.moc"
