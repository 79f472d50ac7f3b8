// What the window tests share: a fresh run of the program for each test
// function, readers for the timetable and the statistics panel, and a guard
// that ends the event loop when a check inside it fails.
#pragma once

#include "base/randomsource.h"
#include "framesanswered.h"
#include "program/ustundenplan.h"
#include "seatwindows.h"
#include "teardownrescue.h"
#include "toolkit/application.h"
#include "toolkit/formloader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// The exit code that the program promises when an error ended the run
// (Cancel in the error dialog, a window that could not be built); every
// ordinary end exits with 0.
constexpr int ExitCodeAfterError = 217;

// A run of the program as a new process starts it: a fresh application
// object with its style and default font, and the module state zeroed. The
// window is built by the test (Application->CreateForm(fstundenplan)).
class ProgramRun
{
public:
    // arguments: the command line after the program's name.
    explicit ProgramRun(const QStringList &arguments = {})
    {
        STPL = {};
        ANZAHL = {};
        fstundenplan = nullptr;
        RequireDerivedFormResource = true;
        std::vector<QByteArray> words{"stundenplan"};
        for (const QString &argument : arguments)
            words.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        m_application = std::make_unique<TApplication>(int(words.size()), argv.data());
        m_application->Initialize();
    }
    ~ProgramRun()
    {
        // Qt's Wayland plugin can hang in the application object's
        // destructor (teardownrescue.h). A window closed by a user has long
        // had the compositor's answers; a test function may end within
        // milliseconds of showing it. So the windows go first, and Qt's
        // connection ends once the focus has left them and the compositor
        // shows none of them any more (seatwindows.h), its answers to their
        // going sent; that makes the hang rare, and the rescue mends the
        // rest. They go once their last frames are answered, as Qt 6.4 can
        // abort on hiding a window whose frame is being answered
        // (framesanswered.h).
        if (compositorPlacesWindows()) {
            const auto hideAll = [] {
                for (QWidget *window : QApplication::topLevelWidgets())
                    window->hide();
            };
            // FramesAnswered hides them within its own deadline.
            const FramesAnswered answered(hideAll);
            [[maybe_unused]] const bool hidden = QTest::qWaitFor(
                [&answered] { return answered.done(); }, FramesAnswered::MaxWaitMs + 1000);
            [[maybe_unused]] const bool left =
                QTest::qWaitFor([] { return !QGuiApplication::focusWindow(); }, 1000);
            [[maybe_unused]] const bool gone = waitUntilSeatShowsNoWindowOfOurs(2000);
        }
        {
            const TeardownRescue rescue;
            m_application.reset();
        }
        fstundenplan = nullptr;
    }
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

private:
    std::unique_ptr<TApplication> m_application;
};

// A run of the program on a screen of the given scale (QT_SCALE_FACTOR, as a
// desktop's 125 % to 200 % give it).
class ScaledRun
{
public:
    explicit ScaledRun(qreal factor)
    {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
        m_run = std::make_unique<ProgramRun>();
        qunsetenv("QT_SCALE_FACTOR");
    }

private:
    std::unique_ptr<ProgramRun> m_run;
};

// Waits until window is shown and active and its focus widget, where it has
// one, holds the focus; false after timeout milliseconds without. QTest's
// own wait gives up at once where a program cannot activate its windows
// itself (Wayland, where the compositor gives the focus) and waits there
// only for the window to show; this one waits for the focus everywhere.
// After another window went away, the activation may come before the focus.
inline bool waitForActiveWindow(QWidget *window, int timeout = 5000)
{
    const auto active = [window] {
        return window->isActiveWindow() &&
               (!window->focusWidget() || QApplication::focusWidget() == window->focusWidget());
    };
    return QTest::qWaitForWindowExposed(window, timeout) && QTest::qWaitFor(active, timeout);
}

// Builds the window as start-up does and shows it; false when it did not
// become the active window.
inline bool showMainWindow()
{
    Application->CreateForm(fstundenplan);
    if (!fstundenplan)
        return false;
    fstundenplan->show();
    return waitForActiveWindow(fstundenplan);
}

// Ends every running event loop and dialog as soon as a check of the test
// has failed, or when the time limit has passed since the guard was armed,
// so that a broken close path fails the test in seconds instead of hanging it.
class LoopGuard
{
public:
    // context: what the failure message adds, such as the seed of a random run.
    explicit LoopGuard(std::chrono::milliseconds limit = std::chrono::seconds(10),
                       const QString &context = QString())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, limit, context] {
            const bool late =
                m_clock.isValid() && std::chrono::milliseconds(m_clock.elapsed()) > limit;
            if (!QTest::currentTestFailed() && !late)
                return;
            if (!QTest::currentTestFailed()) {
                QString message = QStringLiteral("the event loop did not end in time");
                if (!context.isEmpty())
                    message += QStringLiteral(" (%1)").arg(context);
                QTest::qFail(qPrintable(message), __FILE__, __LINE__);
            }
            QCoreApplication::exit(-1);
        });
        m_timer.start(20);
    }
    // Starts the time limit; until then only a failed check ends the loop.
    void arm() { m_clock.start(); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// Runs the program's event loop (Application->Run) with steps as its first
// event; returns Run's exit code. Once steps are done, the loop must end
// within seconds; context goes into the failure message if it does not.
inline int runGuarded(const std::function<void()> &steps, const QString &context = QString())
{
    LoopGuard guard(std::chrono::seconds(10), context);
    QTimer::singleShot(0, Application, [&] {
        steps();
        guard.arm();
    });
    return Application->Run();
}

// The seed of a random test: the value of the environment variable name, to
// replay a run, or a new one.
inline quint32 seedFromEnvironment(const char *name)
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? seed : std::random_device{}();
}

// A positive count from the environment variable name, or fallback.
inline int countFromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue(name, &ok);
    return ok && count > 0 ? count : fallback;
}

inline void clickOn(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

const QStringList DayLabels{"Mon", "Die", "Mit", "Don", "Fre"};

// The worked example: the timetables that the first and the second
// "Stundenplan erzeugen" after seeding with 1 show, day by day, in the form
// of shownTimetable().
const QString Worked1 = QStringLiteral("EJHJABDJ BCADBDDG DJFIEDGF CEICAFGJ EEFEBJBH");
const QString Worked2 = QStringLiteral("IHJIDAGF IIIIAIAC BAIGAFEG JEFBGCDB GHIEAAHG");

// The 40 lessons, day by day, each day's periods from top to bottom, with
// daySeparator between the days.
inline QString shownTimetable(const QString &daySeparator = QStringLiteral(" "))
{
    QStringList days;
    for (int d = 1; d <= Days; ++d) {
        QString day;
        for (int p = 1; p <= Periods; ++p)
            day += fstundenplan->tstundenplan->Cells(d, p);
        days << day;
    }
    return days.join(daySeparator);
}

// STPL in the same order and form.
inline QString modelTimetable(const QString &daySeparator = QStringLiteral(" "))
{
    QStringList days;
    for (int d = 1; d <= Days; ++d) {
        QString day;
        for (int p = 1; p <= Periods; ++p)
            day += QLatin1Char(STPL[d][p]);
        days << day;
    }
    return days.join(daySeparator);
}

// Every lesson holds one subject letter.
inline bool filled()
{
    static const QRegularExpression letters(QStringLiteral("^([A-J]{8} ){4}[A-J]{8}$"));
    return letters.match(shownTimetable()).hasMatch();
}

// The window's eight controls, in the window class's field order.
inline QList<QWidget *> windowControls()
{
    return {fstundenplan->BitBtn1,           fstundenplan->bstundenplan,
            fstundenplan->bstatistik,        fstundenplan->bstundenplan_leeren,
            fstundenplan->bstatistik_leeren, fstundenplan->lthema,
            fstundenplan->tstatistik,        fstundenplan->tstundenplan};
}

// What is wrong with the labels and the statistics panel, which no command
// changes: an empty string when they are as the set-up wrote them.
inline QString labelsAndStatisticsError()
{
    TStringGrid *t = fstundenplan->tstundenplan;
    if (!t->Cells(0, 0).isEmpty())
        return QStringLiteral("the timetable's corner holds text");
    for (int d = 1; d <= Days; ++d)
        if (t->Cells(d, 0) != DayLabels.at(d - 1))
            return QStringLiteral("day label %1 reads '%2'").arg(d).arg(t->Cells(d, 0));
    for (int p = 1; p <= Periods; ++p)
        if (t->Cells(0, p) != QStringLiteral("%1. Stunde").arg(p))
            return QStringLiteral("period label %1 reads '%2'").arg(p).arg(t->Cells(0, p));

    TStringGrid *s = fstundenplan->tstatistik;
    if (s->Cells(0, 0) != QStringLiteral("Fächer") || s->Cells(0, 1) != QStringLiteral("Anzahl"))
        return QStringLiteral("a statistics caption changed");
    for (int n = 1; n <= Subjects; ++n) {
        if (s->Cells(n, 0) != subjectLetter(n))
            return QStringLiteral("subject letter %1 reads '%2'").arg(n).arg(s->Cells(n, 0));
        if (!s->Cells(n, 1).isEmpty())
            return QStringLiteral("count cell %1 holds '%2'").arg(n).arg(s->Cells(n, 1));
        if (ANZAHL[n] != 0)
            return QStringLiteral("ANZAHL[%1] is %2").arg(n).arg(ANZAHL[n]);
    }
    return {};
}

// What is wrong with the lessons: all 40 are never written, blanked or
// filled with subject letters, and STPL follows them.
inline QString lessonsError()
{
    QChar condition;
    for (int d = 1; d <= Days; ++d) {
        for (int p = 1; p <= Periods; ++p) {
            const QString lesson = fstundenplan->tstundenplan->Cells(d, p);
            QChar kind;
            char model = 0;
            if (lesson.isEmpty()) {
                kind = QLatin1Char('n');
            } else if (lesson == QLatin1String(" ")) {
                kind = QLatin1Char('b');
                model = ' ';
            } else if (lesson.size() == 1 && lesson.at(0) >= QLatin1Char('A') &&
                       lesson.at(0) <= QLatin1Char('J')) {
                kind = QLatin1Char('f');
                model = lesson.at(0).toLatin1();
            } else {
                return QStringLiteral("lesson %1/%2 reads '%3'").arg(d).arg(p).arg(lesson);
            }
            if (condition.isNull())
                condition = kind;
            else if (kind != condition)
                return QStringLiteral("the lessons are in mixed conditions");
            if (STPL[d][p] != model)
                return QStringLiteral("STPL[%1][%2] does not match its cell").arg(d).arg(p);
        }
    }
    return {};
}

// The state that the window keeps whatever a client or a user does: open,
// its controls where they were when it was built (the title sized to its
// text, as when shown), the labels and the statistics as start-up wrote
// them, the lessons in one condition with STPL following them.
class WindowInvariants
{
public:
    WindowInvariants()
    {
        fstundenplan->ensurePolished();
        for (QWidget *control : windowControls())
            m_geometries << control->geometry();
    }

    // What is wrong with the window's state, or an empty string.
    QString check() const
    {
        if (!fstundenplan->isVisible() || Application->Terminated())
            return QStringLiteral("the window is closed");
        const QList<QWidget *> controls = windowControls();
        for (int i = 0; i < controls.size(); ++i)
            if (controls.at(i)->geometry() != m_geometries.at(i))
                return controls.at(i)->objectName() + QStringLiteral(" moved or changed size");
        const QString labels = labelsAndStatisticsError();
        return labels.isEmpty() ? lessonsError() : labels;
    }

private:
    QList<QRect> m_geometries;
};
