/*
 * Drives the timetable window with simulated clicks and key presses and checks what the grids, the
 * arrays STPL and ANZAHL, the focus and the application object hold afterwards. initTestCase
 * creates and shows one window, and the tests after it share that window, the two arrays, the
 * clipboard and the global random source. State therefore carries over from one test to the next,
 * which is why many begin by seeding, clicking or setting the focus. Snapshot, Timetable and
 * ModelTimetable read the state back in fixed layouts so that it can be compared as a whole. The
 * checks of the start state depend on running before the first command.
 */
#include "randomsource.h"
#include "testmain.h"
#include "ustundenplan.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QClipboard>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// Day d is at index d - 1 here but in grid column d, because column 0 holds the period labels:
// "Die" has index 1 and column 2.
const QStringList DayLabels{"Mon", "Die", "Mit", "Don", "Fre"};
// The first forty draws after Seed(1), in groups of eight for one day each. Monday starts with E
// then J, and Tuesday's first lesson is the B after the first space.
const QString Worked1 = "EJHJABDJ BCADBDDG DJFIEDGF CEICAFGJ EEFEBJBH";
// Draws 41 to 80 of the same sequence. They follow Worked1 only if nothing else draws between the
// two clicks.
const QString Worked2 = "IHJIDAGF IIIIAIAC BAIGAFEG JEFBGCDB GHIEAAHG";
// 44 spaces: forty cleared lessons of one space each, plus the four separators Timetable puts
// between days. Cells that were not written yet are empty strings and would give just the four
// separators, so this tells a cleared grid from an untouched one.
const QString Blank = "                                            ";

// Everything a command may change: both grids' texts and the module state.
struct Snapshot
{
    // Stored row by row with six cells to a row, so column c of row r is at r * 6 + c. The label
    // of period 2 is therefore at index 12.
    QStringList timetable;
    // Two rows of eleven cells: indexes 0 to 10 are the subject row, 11 to 21 the counts below it.
    QStringList statistics;
    // Forty bytes, day by day: period p of day d is at (d - 1) * 8 + p - 1, which puts Tuesday's
    // fourth period at 11.
    QByteArray stpl;
    // One byte for each subject; the arrays count from 1, so subject n is at n - 1.
    QByteArray anzahl;

    // Copies the texts and bytes out, so a snapshot keeps its values while later clicks change the
    // window. It reads through fstundenplan, which must already exist.
    static Snapshot Take()
    {
        Snapshot s;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 6; ++c)
                s.timetable << fstundenplan->tstundenplan->Cells(c, r);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 11; ++c)
                s.statistics << fstundenplan->tstatistik->Cells(c, r);
        for (int d = 1; d <= Days; ++d)
            for (int p = 1; p <= Periods; ++p)
                s.stpl += STPL[d][p];
        for (int n = 1; n <= Subjects; ++n)
            s.anzahl += char(ANZAHL[n]);
        return s;
    }
    // The defaulted comparison covers all members, so a field added here automatically takes part
    // in the checks that nothing changed.
    bool operator==(const Snapshot &) const = default;
};

// The 40 lessons, day by day, each day's periods from top to bottom.
QString Timetable()
{
    // An empty cell adds no character, so a day with an unwritten lesson yields a group shorter
    // than eight and cannot match a worked example.
    QStringList days;
    for (int d = 1; d <= Days; ++d) {
        QString day;
        for (int p = 1; p <= Periods; ++p)
            day += fstundenplan->tstundenplan->Cells(d, p);
        days << day;
    }
    return days.join(QLatin1Char(' '));
}

// Every lesson holds one subject letter.
bool Filled()
{
    // The anchors and the fixed group length reject a blank, an empty cell, a second letter in a
    // cell or a letter beyond J. Being static, the pattern is built once.
    static const QRegularExpression letters(QStringLiteral("^([A-J]{8} ){4}[A-J]{8}$"));
    return letters.match(Timetable()).hasMatch();
}

// Uses the same layout as Timetable, so the two strings can be compared directly to show that the
// grid and STPL agree. An unset '\0' still adds a character here, whereas an unset cell adds none
// there.
QString ModelTimetable()
{
    QStringList days;
    for (int d = 1; d <= Days; ++d) {
        QString day;
        for (int p = 1; p <= Periods; ++p)
            day += QLatin1Char(STPL[d][p]);
        days << day;
    }
    return days.join(QLatin1Char(' '));
}

// The name of the first header cell. Header cells belong to the grid's
// accessible table, as all its cells do.
QString HeaderText(const QList<QAccessibleInterface *> &headers)
{
    // With no header the result is an empty string, so the caller's comparison fails with a
    // readable message instead of reading a missing element.
    return headers.isEmpty() ? QString() : headers.first()->text(QAccessible::Name);
}

// The press and release are delivered before this returns, so the button's handler has finished
// and its results can be checked on the next line.
void Click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots in the order they are declared here, not in the order they are
// defined below, so moving a declaration can break a test that relies on the state before it. A
// slot ending in _data supplies the rows for the test of the same name and is not a test itself.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test rather than before each of them, so nothing resets the
    // window in between.
    void initTestCase();

    // These run first, before any click has moved the focus or written a cell.
    void focusAtStart();
    void startState();
    void statisticsClearAtStart();
    void clearBeforeAnyGenerate();

    void windowSettings();
    void controls_data();
    void controls();
    void fieldsHoldTheControls();
    void labelsFit();

    void workedExample();
    void generateAfterClear();
    void everyLessonIsASubjectLetter();
    void commandSequences_data();
    void commandSequences();
    void statisticsClearResets();
    void statistikChangesNothing_data();
    void statistikChangesNothing();

    void tabOrder();
    void arrowKeysOnButtons_data();
    void arrowKeysOnButtons();
    void enterOnButtonRunsItsCommand_data();
    void enterOnButtonRunsItsCommand();
    void keysThatChangeNothing_data();
    void keysThatChangeNothing();
    void copySelectedLessons();
    void accessibility();

    void closeRoutes_data();
    void closeRoutes();

private:
    // Declared outside the slots section, otherwise Qt Test would look at it as a possible test.
    void Focus(QWidget *w);
};

void TestMainWindow::initTestCase()
{
    RequireDerivedFormResource = true;
    Application->CreateForm(fstundenplan);
    QVERIFY(fstundenplan);
    QCOMPARE(Application->MainForm(), fstundenplan);
    QVERIFY(!Application->Terminated());
    // Labels are written before the window is first shown.
    QCOMPARE(fstundenplan->tstundenplan->Cells(1, 0), QStringLiteral("Mon"));
    // Creating the form must not show it; the explicit show below is what gives the window its
    // first focus.
    QVERIFY(!fstundenplan->isVisible());
    fstundenplan->show();
    // hasFocus is true only in an active window, so the focus and keyboard tests would fail if
    // they started before activation.
    QVERIFY(QTest::qWaitForWindowActive(fstundenplan));
}

void TestMainWindow::startState()
{
    TStringGrid *grid = fstundenplan->tstundenplan;
    QCOMPARE(grid->Cells(0, 0), QString());
    for (int p = 1; p <= Periods; ++p)
        QCOMPARE(grid->Cells(0, p), QStringLiteral("%1. Stunde").arg(p));
    for (int d = 1; d <= Days; ++d)
        QCOMPARE(grid->Cells(d, 0), DayLabels.at(d - 1));
    for (int d = 1; d <= Days; ++d)
        for (int p = 1; p <= Periods; ++p) {
            QCOMPARE(grid->Cells(d, p), QString());
            // The array starts with '\0', while a cleared lesson is a space. This check therefore
            // holds only until the first clear or generate.
            QCOMPARE(STPL[d][p], '\0');
        }

    TStringGrid *stats = fstundenplan->tstatistik;
    QCOMPARE(stats->Cells(0, 0), QStringLiteral("Fächer"));
    QCOMPARE(stats->Cells(0, 1), QStringLiteral("Anzahl"));
    for (int n = 1; n <= Subjects; ++n) {
        // 64 + n turns the subject number into its letter: 1 gives 65, which is A, and 10 gives
        // 74, which is J.
        QCOMPARE(stats->Cells(n, 0), QString(QChar(64 + n)));
        QCOMPARE(stats->Cells(n, 1), QString());
        QCOMPARE(ANZAHL[n], 0);
    }

    // Seeded from the tick count when the window was created.
    const quint32 age = RandomSource::TickCount() - RandomSource::Global().SeedValue();
    // Unsigned subtraction gives the right age even if the tick count has wrapped: 5 - 4294967290
    // is 11. An earlier call to Seed would replace the value, so this has to run before the tests
    // that seed.
    QVERIFY2(age < 60000u, qPrintable(QString::number(age)));
}

void TestMainWindow::statisticsClearAtStart()
{
    const Snapshot before = Snapshot::Take();
    Click(fstundenplan->bstatistik_leeren);
    // With the counts still at their start values, the command must leave no trace, neither in the
    // statistics nor in the lessons, which are still empty rather than blank.
    QVERIFY(Snapshot::Take() == before);
    Click(fstundenplan->bstatistik_leeren);
    QVERIFY(Snapshot::Take() == before);
}

void TestMainWindow::clearBeforeAnyGenerate()
{
    RandomSource::Global().Seed(1);
    const QStringList statistics = Snapshot::Take().statistics;
    Click(fstundenplan->bstundenplan_leeren);
    QCOMPARE(Timetable(), Blank);
    // The clear must write spaces to STPL as well; left at '\0', the string would have the same
    // length but not match.
    QCOMPARE(ModelTimetable(), Blank);
    QCOMPARE(Snapshot::Take().statistics, statistics);
    // Clearing drew nothing: the next timetable is the first one for seed 1.
    Click(fstundenplan->bstundenplan);
    QCOMPARE(Timetable(), Worked1);
}

void TestMainWindow::windowSettings()
{
    QCOMPARE(fstundenplan->objectName(), QStringLiteral("fstundenplan"));
    QCOMPARE(fstundenplan->windowTitle(), QStringLiteral("Stundenplan"));
    // geometry excludes the window frame, so these numbers are the client area and do not depend
    // on the desktop's title bar.
    QCOMPARE(fstundenplan->geometry(), QRect(524, 226, 446, 515));
    QCOMPARE(fstundenplan->windowState(), Qt::WindowNoState);
    // The window shows the application icon, at the sizes of title bars and
    // taskbars.
    QVERIFY(!fstundenplan->testAttribute(Qt::WA_SetWindowIcon));
    // Equal cache keys mean the same icon data, not just a similar picture.
    QCOMPARE(fstundenplan->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (int size : {16, 32, 48, 64})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

void TestMainWindow::controls_data()
{
    // Positions are relative to the window. The text is left empty for the two grids because the
    // test reads it for labels and buttons only.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("lthema") << "lthema"
                            << "QLabel" << QRect(28, 17, 309, 24)
                            << "Stundenplan für Kim Platzhalter"
                            << "Stundenplan für Kim Platzhalter";
    QTest::newRow("tstundenplan") << "tstundenplan"
                                  << "TStringGrid" << QRect(31, 55, 401, 209) << QString()
                                  << "Stundenplan";
    // The ampersand marks C as the Alt shortcut and belongs to the button text, while the
    // accessible name is the plain word.
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "TBitBtn" << QRect(312, 464, 120, 27) << "&Close"
                             << "Close";
    QTest::newRow("bstundenplan") << "bstundenplan"
                                  << "TButton" << QRect(32, 287, 167, 34) << "Stundenplan erzeugen"
                                  << "Stundenplan erzeugen";
    QTest::newRow("bstatistik") << "bstatistik"
                                << "TButton" << QRect(214, 287, 163, 34) << "Statistik"
                                << "Statistik";
    QTest::newRow("bstundenplan_leeren")
        << "bstundenplan_leeren"
        << "TButton" << QRect(32, 332, 167, 36) << "Stundenplan löschen"
        << "Stundenplan löschen";
    QTest::newRow("bstatistik_leeren")
        << "bstatistik_leeren"
        << "TButton" << QRect(214, 332, 162, 36) << "Statistik löschen"
        << "Statistik löschen";
    QTest::newRow("tstatistik") << "tstatistik"
                                << "TStringGrid" << QRect(32, 385, 400, 55) << QString()
                                << "Statistik";
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, accessibleName);
    // Searching direct children only ensures that the geometry is relative to the window and not
    // to some container in between.
    auto *control = fstundenplan->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(control);
    // This is the exact class, so a plain QPushButton or a further subclass with its own
    // meta-object would fail.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->accessibleName(), accessibleName);
    if (auto *label = qobject_cast<QLabel *>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QCOMPARE(label->font().family(), QStringLiteral("Arial"));
        // pixelSize is -1 for a font set in points, so this also checks that the size was given in
        // pixels.
        QCOMPARE(label->font().pixelSize(), 21);
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
}

void TestMainWindow::fieldsHoldTheControls()
{
    // This list and the names below are matched by index; a control added to one must be added to
    // the other at the same place.
    const QList<QWidget *> fields{
        fstundenplan->BitBtn1,           fstundenplan->bstundenplan,
        fstundenplan->bstatistik,        fstundenplan->bstundenplan_leeren,
        fstundenplan->bstatistik_leeren, fstundenplan->lthema,
        fstundenplan->tstatistik,        fstundenplan->tstundenplan};
    const QStringList names{
        "BitBtn1",           "bstundenplan", "bstatistik", "bstundenplan_leeren",
        "bstatistik_leeren", "lthema",       "tstatistik", "tstundenplan"};
    for (int i = 0; i < fields.size(); ++i) {
        QVERIFY(fields.at(i));
        QCOMPARE(fields.at(i)->objectName(), names.at(i));
        QCOMPARE(fields.at(i)->parentWidget(), fstundenplan);
    }
    QCOMPARE(fstundenplan->BitBtn1->ModalResult(), TBitBtn::mrClose);
    QCOMPARE(fstundenplan->BitBtn1->Kind(), TBitBtn::bkClose);
    QVERIFY(!fstundenplan->BitBtn1->icon().isNull());
    QCOMPARE(fstundenplan->tstundenplan->ScrollBars(), TStringGrid::ssAutoBoth);
    QCOMPARE(fstundenplan->tstatistik->ScrollBars(), TStringGrid::ssNone);
}

void TestMainWindow::labelsFit()
{
    // With the program's default font every row of both grids is visible
    // and neither shows a scroll bar.
    for (TStringGrid *grid : {fstundenplan->tstundenplan, fstundenplan->tstatistik}) {
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        // For the timetable 209 - 4 leaves 205 pixels for nine rows, so a row may be at most 22
        // high: 9 * 22 is 198, but 9 * 23 is 207.
        QVERIFY(grid->RowCount() * grid->DefaultRowHeight() <= grid->height() - 4);
        QVERIFY(grid->ColCount() * grid->DefaultColWidth() <= grid->width() - 4);
    }
    // Rows are seven pixels higher than the text, as fontEdges checks. Text of height 15 gives
    // rows of 22, which still fit; 16 gives 23, which makes the timetable scroll.
    QVERIFY(fstundenplan->tstundenplan->fontMetrics().height() <= 15);
}

void TestMainWindow::workedExample()
{
    const Snapshot before = Snapshot::Take();
    RandomSource::Global().Seed(1);
    Click(fstundenplan->bstundenplan);
    QCOMPARE(Timetable(), Worked1);
    QCOMPARE(ModelTimetable(), Worked1);
    // The second click goes on with the same sequence.
    Click(fstundenplan->bstundenplan);
    QCOMPARE(Timetable(), Worked2);
    QCOMPARE(ModelTimetable(), Worked2);
    // Generating must leave the statistics alone, both the cells and the counters behind them.
    QCOMPARE(Snapshot::Take().statistics, before.statistics);
    QCOMPARE(Snapshot::Take().anzahl, before.anzahl);
}

void TestMainWindow::generateAfterClear()
{
    Click(fstundenplan->bstundenplan_leeren);
    RandomSource::Global().Seed(1);
    Click(fstundenplan->bstundenplan);
    // The result depends on the seed alone: starting from blank lessons gives the same letters as
    // overwriting old ones.
    QCOMPARE(Timetable(), Worked1);
    QCOMPARE(ModelTimetable(), Worked1);
}

void TestMainWindow::everyLessonIsASubjectLetter()
{
    // A seed of 0 works like any other.
    RandomSource::Global().Seed(0);
    for (int click = 0; click < 50; ++click) {
        Click(fstundenplan->bstundenplan);
        for (int d = 1; d <= Days; ++d)
            for (int p = 1; p <= Periods; ++p) {
                const QString lesson = fstundenplan->tstundenplan->Cells(d, p);
                // The length comes first because the range check compares strings, and a longer
                // text such as "AB" would also lie between A and J.
                QCOMPARE(lesson.size(), 1);
                QVERIFY2(lesson >= QStringLiteral("A") && lesson <= QStringLiteral("J"),
                         qPrintable(lesson));
                QCOMPARE(STPL[d][p], lesson.at(0).toLatin1());
            }
    }
}

void TestMainWindow::commandSequences_data()
{
    QTest::addColumn<QStringList>("buttons");
    // The expected state follows from the last generate or clear in the row. Each row needs at
    // least one of them, since the timetable otherwise keeps what an earlier row left.
    QTest::addColumn<QString>("timetable"); // "letters" or "spaces"

    QTest::newRow("generate, statistics") << QStringList{"bstundenplan", "bstatistik"} << "letters";
    QTest::newRow("statistics clear, statistics, generate")
        << QStringList{"bstatistik_leeren", "bstatistik", "bstatistik", "bstundenplan"}
        << "letters";
    QTest::newRow("generate, clear, statistics clear twice")
        << QStringList{"bstundenplan", "bstundenplan_leeren", "bstatistik_leeren",
                       "bstatistik_leeren"}
        << "spaces";
    QTest::newRow("clear twice, statistics")
        << QStringList{"bstundenplan_leeren", "bstundenplan_leeren", "bstatistik"} << "spaces";
}

void TestMainWindow::commandSequences()
{
    QFETCH(QStringList, buttons);
    QFETCH(QString, timetable);
    for (const QString &name : buttons)
        Click(fstundenplan->findChild<QWidget *>(name));

    // The labels, the empty corner and the whole statistics panel are as the
    // set-up left them, whatever ran.
    const Snapshot now = Snapshot::Take();
    // The first six entries are row 0, the corner and the day labels; the entries at p * 6 below
    // are column 0.
    QCOMPARE(now.timetable.mid(0, 6), QStringList({"", "Mon", "Die", "Mit", "Don", "Fre"}));
    for (int p = 1; p <= Periods; ++p)
        QCOMPARE(now.timetable.at(p * 6), QStringLiteral("%1. Stunde").arg(p));
    QCOMPARE(now.statistics,
             QStringList({"Fächer", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                          "Anzahl", "",  "",  "",  "",  "",  "",  "",  "",  "",  ""}));
    QCOMPARE(now.anzahl, QByteArray(10, '\0'));
    QCOMPARE(ModelTimetable(), Timetable());
    if (timetable == QLatin1String("spaces"))
        QCOMPARE(Timetable(), Blank);
    else
        QVERIFY(Filled());
}

void TestMainWindow::statisticsClearResets()
{
    // Nothing ever counts; put something in the way to see both loops run.
    ANZAHL[3] = 7;
    // Index 10 is the last subject, so a loop that stopped one short would leave this value
    // behind.
    ANZAHL[10] = 255;
    fstundenplan->tstatistik->SetCells(4, 1, QStringLiteral("9"));
    const QStringList timetable = Snapshot::Take().timetable;
    const QByteArray stpl = Snapshot::Take().stpl;
    Click(fstundenplan->bstatistik_leeren);
    QCOMPARE(Snapshot::Take().anzahl, QByteArray(10, '\0'));
    QCOMPARE(fstundenplan->tstatistik->Cells(4, 1), QString());
    // The count under D was emptied, but the letter above it must stay: the command may touch row
    // 1 and not the header row.
    QCOMPARE(fstundenplan->tstatistik->Cells(4, 0), QStringLiteral("D"));
    QCOMPARE(Snapshot::Take().timetable, timetable);
    QCOMPARE(Snapshot::Take().stpl, stpl);
}

void TestMainWindow::statistikChangesNothing_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("clicks");

    QTest::newRow("after generate") << QStringList{"bstundenplan"} << 1;
    QTest::newRow("after statistics clear, three times") << QStringList{"bstatistik_leeren"} << 3;
    QTest::newRow("after clear, then statistics clear")
        << QStringList{"bstundenplan_leeren", "bstatistik_leeren"} << 2;
}

void TestMainWindow::statistikChangesNothing()
{
    QFETCH(QStringList, before);
    QFETCH(int, clicks);
    for (const QString &name : before)
        Click(fstundenplan->findChild<QWidget *>(name));
    const Snapshot snapshot = Snapshot::Take();
    // Compared again after the clicks, because a reseeding would not show in the snapshot but
    // would change the next timetable.
    const quint32 seed = RandomSource::Global().SeedValue();
    for (int i = 0; i < clicks; ++i)
        Click(fstundenplan->bstatistik);
    QVERIFY(Snapshot::Take() == snapshot);
    QCOMPARE(RandomSource::Global().SeedValue(), seed);
}

void TestMainWindow::Focus(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    // A failed QVERIFY returns from this helper only. The test is recorded as failed, but the
    // calling function still runs on.
    QVERIFY(w->hasFocus());
}

void TestMainWindow::focusAtStart()
{
    // The window took its first focus when it was shown; nothing here moved it.
    QCOMPARE(QApplication::focusWidget(), fstundenplan->tstundenplan);
    // The model counts lessons without the labels, so its index (0, 0) is Cells(1, 1), Monday's
    // first period.
    QCOMPARE(fstundenplan->tstundenplan->currentIndex(),
             fstundenplan->tstundenplan->model()->index(0, 0));
}

void TestMainWindow::tabOrder()
{
    // The order of the keyboard focus, which differs from the layout: the close button sits at the
    // bottom but comes second. The label is absent because it takes no focus.
    const QList<QWidget *> order{fstundenplan->tstundenplan,        fstundenplan->BitBtn1,
                                 fstundenplan->bstundenplan,        fstundenplan->bstatistik,
                                 fstundenplan->bstundenplan_leeren, fstundenplan->bstatistik_leeren,
                                 fstundenplan->tstatistik};
    Focus(fstundenplan->tstundenplan);
    for (int i = 1; i <= 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Seven controls, so i % 7 makes the seventh Tab wrap round to the timetable. From there
        // the loop below goes backwards, beginning with the wrap to index 6.
        QCOMPARE(QApplication::focusWidget(), order.at(i % 7));
    }
    for (int i = 6; i >= 0; --i) {
        // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier still set.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), order.at(i));
    }
}

void TestMainWindow::arrowKeysOnButtons_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");

    QTest::newRow("Down from close") << "BitBtn1" << int(Qt::Key_Down) << "bstundenplan";
    QTest::newRow("Up from close") << "BitBtn1" << int(Qt::Key_Up) << "tstundenplan";
    // Arrows follow the tab order, not the position on screen: bstundenplan_leeren lies below and
    // to the left of bstatistik, yet Right leads to it.
    QTest::newRow("Right from Statistik")
        << "bstatistik" << int(Qt::Key_Right) << "bstundenplan_leeren";
    QTest::newRow("Left from Statistik") << "bstatistik" << int(Qt::Key_Left) << "bstundenplan";
    QTest::newRow("Down from the last button")
        << "bstatistik_leeren" << int(Qt::Key_Down) << "tstatistik";
}

void TestMainWindow::arrowKeysOnButtons()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    auto *start = fstundenplan->findChild<QWidget *>(from);
    Focus(start);
    QTest::keyClick(start, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
}

void TestMainWindow::enterOnButtonRunsItsCommand_data()
{
    QTest::addColumn<int>("key");
    // Qt gives the main key and the keypad key different codes, so a handler for one does not
    // cover the other.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestMainWindow::enterOnButtonRunsItsCommand()
{
    QFETCH(int, key);
    // Fills the timetable first, so that the blank result below can only come from the key press
    // on the clear button.
    Click(fstundenplan->bstundenplan);
    Focus(fstundenplan->bstundenplan_leeren);
    QTest::keyClick(fstundenplan->bstundenplan_leeren, Qt::Key(key));
    QCOMPARE(Timetable(), Blank);
    Focus(fstundenplan->bstundenplan);
    QTest::keyClick(fstundenplan->bstundenplan, Qt::Key(key));
    QVERIFY(Filled());
    QCOMPARE(ModelTimetable(), Timetable());
}

void TestMainWindow::keysThatChangeNothing_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // Nine keys on each of four controls plus the two Enter rows make 38 rows. C is left out
    // because it closes the window, and Enter on the buttons because it runs their command.
    const QStringList targets{"tstundenplan", "bstundenplan", "BitBtn1", "tstatistik"};
    for (const QString &target : targets) {
        QTest::addRow("%s: x", qPrintable(target)) << target << int(Qt::Key_X) << 0;
        QTest::addRow("%s: A", qPrintable(target))
            << target << int(Qt::Key_A) << int(Qt::ShiftModifier);
        QTest::addRow("%s: Alt+S", qPrintable(target))
            << target << int(Qt::Key_S) << int(Qt::AltModifier);
        QTest::addRow("%s: 7", qPrintable(target)) << target << int(Qt::Key_7) << 0;
        QTest::addRow("%s: Esc", qPrintable(target)) << target << int(Qt::Key_Escape) << 0;
        QTest::addRow("%s: Delete", qPrintable(target)) << target << int(Qt::Key_Delete) << 0;
        QTest::addRow("%s: Backspace", qPrintable(target)) << target << int(Qt::Key_Backspace) << 0;
        QTest::addRow("%s: Ctrl+V", qPrintable(target))
            << target << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::addRow("%s: Ctrl+X", qPrintable(target))
            << target << int(Qt::Key_X) << int(Qt::ControlModifier);
    }
    // Enter in a grid: no button is the window's default button.
    QTest::addRow("tstundenplan: Enter") << "tstundenplan" << int(Qt::Key_Return) << 0;
    QTest::addRow("tstatistik: Enter") << "tstatistik" << int(Qt::Key_Return) << 0;
}

void TestMainWindow::keysThatChangeNothing()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Click(fstundenplan->bstundenplan);
    // Q is not a subject letter, so a paste that got through would show up in the snapshot
    // whatever the lessons hold.
    QGuiApplication::clipboard()->setText(QStringLiteral("Q"));
    auto *target = fstundenplan->findChild<QWidget *>(focus);
    // Must follow the click above, which can move the focus to the button it presses.
    Focus(target);
    // A spy records only what is emitted after it is created, so it has to exist before the key is
    // sent.
    QSignalSpy terminating(Application, &TApplication::Terminating);
    const Snapshot before = Snapshot::Take();

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QVERIFY(Snapshot::Take() == before);
    QCOMPARE(terminating.count(), 0);
    QVERIFY(fstundenplan->isVisible());
    QCOMPARE(QApplication::focusWidget(), target);
}

void TestMainWindow::copySelectedLessons()
{
    RandomSource::Global().Seed(1);
    Click(fstundenplan->bstundenplan);
    TStringGrid *grid = fstundenplan->tstundenplan;
    const QRect monday = grid->visualRect(grid->model()->index(0, 0));
    // Model indexes take the row first, unlike Cells, which takes the column first: (0, 1) is
    // Tuesday's first period.
    const QRect tuesday = grid->visualRect(grid->model()->index(0, 1));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, monday.center());
    // The move itself changes no button but lists the left one as held. Without that the view
    // would not see a drag and would not extend the selection to Tuesday.
    QMouseEvent move(QEvent::MouseMove, tuesday.center(),
                     grid->viewport()->mapToGlobal(tuesday.center()), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, tuesday.center());
    QVERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // E and B are the first letters of the first two groups in Worked1. Cells are separated by a
    // tab and the row ends with a carriage return and line feed.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("E\tB\r\n"));
    // C by itself closes the window, so Ctrl+C must be taken as copy and not as that shortcut.
    QVERIFY(!Application->Terminated());
}

void TestMainWindow::accessibility()
{
    // Qt keeps and frees these interfaces itself; they must not be deleted here.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(fstundenplan);
    QVERIFY(window);
    QStringList names;
    for (int i = 0; i < window->childCount(); ++i)
        names << window->child(i)->text(QAccessible::Name);
    for (const char *expected :
         {"Stundenplan für Kim Platzhalter", "Stundenplan", "Close", "Stundenplan erzeugen",
          "Statistik", "Stundenplan löschen", "Statistik löschen"})
        QVERIFY2(names.contains(expected), qPrintable(names.join(", ")));

    RandomSource::Global().Seed(1);
    Click(fstundenplan->bstundenplan);
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(fstundenplan->tstundenplan);
    QAccessibleTableInterface *table = grid->tableInterface();
    QVERIFY(table);
    // The label column and row do not count as cells, so five days by eight periods remain and
    // cellAt starts at the first lesson.
    QCOMPARE(table->columnCount(), 5);
    QCOMPARE(table->rowCount(), 8);
    QAccessibleInterface *cell = table->cellAt(1, 2); // Mittwoch, 2. Stunde
    QVERIFY(cell);
    // The third group of Worked1 is DJFIEDGF, and its second letter is J.
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("J"));
    QAccessibleTableCellInterface *tableCell = cell->tableCellInterface();
    QCOMPARE(HeaderText(tableCell->columnHeaderCells()), QStringLiteral("Mit"));
    QCOMPARE(HeaderText(tableCell->rowHeaderCells()), QStringLiteral("2. Stunde"));
}

void TestMainWindow::closeRoutes_data()
{
    // The route is matched by name in closeRoutes. A new one needs its own branch there, because
    // an unknown name ends up in the last branch and just calls close().
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("focus");

    QTest::newRow("C in the timetable") << "C"
                                        << "tstundenplan";
    QTest::newRow("c on a button") << "c"
                                   << "bstatistik";
    QTest::newRow("c in the statistics") << "c"
                                         << "tstatistik";
    QTest::newRow("Alt+C on a button") << "Alt+C"
                                       << "bstundenplan";
    QTest::newRow("Alt+c in the timetable") << "Alt+c"
                                            << "tstundenplan";
    QTest::newRow("Enter on the close button") << "Enter"
                                               << "BitBtn1";
    QTest::newRow("mouse on the close button") << "mouse"
                                               << "tstundenplan";
    QTest::newRow("close box") << "close box"
                               << "tstundenplan";
}

void TestMainWindow::closeRoutes()
{
    QFETCH(QString, route);
    QFETCH(QString, focus);
    Click(fstundenplan->bstundenplan);
    auto *target = fstundenplan->findChild<QWidget *>(focus);
    Focus(target);
    // Created after the set-up click, so the count below covers the closing alone.
    QSignalSpy terminating(Application, &TApplication::Terminating);
    const Snapshot before = Snapshot::Take();

    if (route == QLatin1String("C"))
        QTest::keyClick(target, Qt::Key_C, Qt::ShiftModifier);
    else if (route == QLatin1String("c"))
        QTest::keyClick(target, Qt::Key_C);
    else if (route == QLatin1String("Alt+C"))
        QTest::keyClick(target, Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier);
    else if (route == QLatin1String("Alt+c"))
        QTest::keyClick(target, Qt::Key_C, Qt::AltModifier);
    else if (route == QLatin1String("Enter"))
        QTest::keyClick(target, Qt::Key_Return);
    else if (route == QLatin1String("mouse"))
        Click(fstundenplan->BitBtn1);
    else
        fstundenplan->close();

    // Exactly one: a route that passes through both a button and the window's own closing must not
    // announce the end twice.
    QCOMPARE(terminating.count(), 1);
    QCOMPARE(Application->ExitCode(), TApplication::ExitSuccess);
    // Closing runs no handler of the program and destroys nothing yet.
    QVERIFY(Snapshot::Take() == before);
    QVERIFY(fstundenplan);
    QCOMPARE(Application->MainForm(), fstundenplan);
}

// The include after this line brings in the generated meta-object code, which is needed because a
// class with Q_OBJECT is defined in a .cpp file. It has to stay below the class.
STUNDENPLAN_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
