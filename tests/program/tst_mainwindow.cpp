/*
 * Drives the real main window with clicks and key presses, then checks what it shows, what the
 * module arrays hold and how the controls are laid out. Qt Test calls init() and cleanup() around
 * each test and each data row, so every one of them starts with a newly built and shown window.
 * Tests that expect no change take a Snapshot before and after and compare the two. Expected
 * letters depend on the global random source, so the tests that compare a whole timetable seed it
 * first, after any clicks that may draw from it.
 */
#include "paintcounter.h"
#include "programrun.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QClipboard>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// What shownTimetable() and modelTimetable() both give after a clear. This is not the state at
// start-up, where the cells are empty texts and STPL holds zero bytes; clearing writes spaces.
const QString Blank = "                                            ";

// Everything a command may change: both grids' texts and the module state.
struct Snapshot
{
    // Row by row, labels included: the text at column c of row r is at index r * 6 + c.
    // commandSequences() relies on this order.
    QStringList timetable;
    QStringList statistics;
    // Day by day, unlike the timetable texts above: day d, period p is at (d - 1) * Periods + (p -
    // 1). No labels, only the lessons.
    QByteArray stpl;
    // One byte for each subject, so 10 in all; comparisons with QByteArray(10, '\0') count on that
    // length.
    QByteArray anzahl;

    // Reads through the global fstundenplan, so a window must exist, shown or not. It copies
    // everything, and later commands don't change a snapshot already taken.
    static Snapshot take()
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
        // The arrays are used from index 1, and the count is narrowed to a byte. A count of 255
        // becomes the byte 0xFF, still different from the 0 of a cleared entry.
        for (int n = 1; n <= Subjects; ++n)
            s.anzahl += char(ANZAHL[n]);
        return s;
    }
    // Compares all four members, so a test fails whether a command changed only the shown text,
    // only the module state or both.
    bool operator==(const Snapshot &) const = default;
};

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// of its own: it fills the table for the test of the same name, which then runs once per row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void builtBeforeShown();
    void focusAtStart();
    void startState();
    void statisticsClearAtStart();

    void windowSettings();
    void controls_data();
    void controls();
    void fieldsHoldTheControls();
    void labelsFit();
    void titleSizesItself_data();
    void titleSizesItself();
    void closeButtonImageSpacing();

    void workedExample_data();
    void workedExample();
    void everyLessonIsASubjectLetter();
    void commandSequences_data();
    void commandSequences();
    void statisticsClearResets();
    void statistikChangesNothing_data();
    void statistikChangesNothing();
    void paintsPerCommand_data();
    void paintsPerCommand();
    void activationRepaintsNoGrid();

    void tabOrder();
    void arrowKeysOnButtons_data();
    void arrowKeysOnButtons();
    void enterOnButtonRunsItsCommand_data();
    void enterOnButtonRunsItsCommand();
    void keysThatChangeNothing_data();
    void keysThatChangeNothing();
    void accessibility();

    void closeKeys_data();
    void closeKeys();

private:
    // Kept out of the slots section, as Qt Test would otherwise take it for a test.
    void giveFocus(QWidget *w);

    // Owns the run of the program for the current test or data row; empty between cleanup() and
    // the next init().
    std::unique_ptr<ProgramRun> m_run;
};

void TestMainWindow::init()
{
    // The run has to exist before the window is shown. If the check on the next line fails, Qt
    // Test skips the test function itself but still calls cleanup().
    m_run = std::make_unique<ProgramRun>();
    QVERIFY(showMainWindow());
}

void TestMainWindow::cleanup()
{
    // Ends the run here and not in the next init(), so that the old one is gone before a new one
    // is made. This also runs after a failed or skipped test.
    m_run.reset();
}

void TestMainWindow::builtBeforeShown()
{
    // A window of its own, built as start-up builds it and not yet shown.
    delete fstundenplan;
    // CreateForm sets fstundenplan to the new window. The pointer must not be used between the
    // delete above and this call.
    Application->CreateForm(fstundenplan);
    QVERIFY(fstundenplan);
    // The window just deleted was the main form, so this shows that its replacement has taken over
    // that role.
    QCOMPARE(Application->MainForm(), fstundenplan);
    QVERIFY(!Application->Terminated());
    // Labels are written before the window is first shown.
    QCOMPARE(fstundenplan->tstundenplan->Cells(1, 0), QStringLiteral("Mon"));
    QCOMPARE(fstundenplan->tstatistik->Cells(0, 0), QStringLiteral("Fächer"));
    // Checked last, so that none of the reads above can have shown the window unnoticed.
    QVERIFY(!fstundenplan->isVisible());
}

void TestMainWindow::startState()
{
    TStringGrid *grid = fstundenplan->tstundenplan;
    // An empty QString compares equal to a null one, so this checks for an empty corner and not
    // for how the emptiness is stored.
    QCOMPARE(grid->Cells(0, 0), QString());
    for (int p = 1; p <= Periods; ++p)
        QCOMPARE(grid->Cells(0, p), QStringLiteral("%1. Stunde").arg(p));
    for (int d = 1; d <= Days; ++d)
        QCOMPARE(grid->Cells(d, 0), DayLabels.at(d - 1));
    for (int d = 1; d <= Days; ++d)
        for (int p = 1; p <= Periods; ++p) {
            // The shown cell and its module entry are checked separately, as they hold different
            // things at start: an empty text and a zero byte, not a space.
            QCOMPARE(grid->Cells(d, p), QString());
            QCOMPARE(STPL[d][p], '\0');
        }

    TStringGrid *stats = fstundenplan->tstatistik;
    QCOMPARE(stats->Cells(0, 0), QStringLiteral("Fächer"));
    QCOMPARE(stats->Cells(0, 1), QStringLiteral("Anzahl"));
    for (int n = 1; n <= Subjects; ++n) {
        QCOMPARE(stats->Cells(n, 0), subjectLetter(n));
        QCOMPARE(stats->Cells(n, 1), QString());
        QCOMPARE(ANZAHL[n], 0);
    }

    // Seeded from the tick count when the window was created.
    const quint32 age = RandomSource::tickCount() - RandomSource::global().seedValue();
    // The subtraction is unsigned, so it stays right when the tick count wraps: with a seed of
    // 4294967290 and a tick count of 10 the age is 16. A seed ahead of the tick count would give a
    // huge age and fail. The test must draw nothing before this point.
    QVERIFY2(age < 60000u, qPrintable(QString::number(age)));
}

void TestMainWindow::statisticsClearAtStart()
{
    // Clearing statistics that are already empty must leave the same empty texts and zero counts,
    // not write a "0" into the cells; the second click shows that repeating it adds nothing
    // either.
    const Snapshot before = Snapshot::take();
    clickOn(fstundenplan->bstatistik_leeren);
    QVERIFY(Snapshot::take() == before);
    clickOn(fstundenplan->bstatistik_leeren);
    QVERIFY(Snapshot::take() == before);
}

void TestMainWindow::windowSettings()
{
    QCOMPARE(fstundenplan->objectName(), QStringLiteral("fstundenplan"));
    QCOMPARE(fstundenplan->windowTitle(), QStringLiteral("Stundenplan"));
    // The size without the window frame, which the window system adds.
    QCOMPARE(fstundenplan->size(), QSize(446, 515));
    QCOMPARE(fstundenplan->windowState(), Qt::WindowNoState);
    // The window shows the application icon, at the sizes of title bars and
    // taskbars.
    QVERIFY(!fstundenplan->testAttribute(Qt::WA_SetWindowIcon));
    // Equal cache keys mean that both are the same icon, without comparing pixels. The attribute
    // checked above tells that the window has none set on itself and takes the application's.
    QCOMPARE(fstundenplan->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (int size : {16, 32, 48, 64})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // Where the window system shows it is the whole-program tests'
    // (tests/system/program_test.sh, the window scenario).
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // In the window's coordinates. A null rectangle, used for the title alone, makes controls()
    // check the position and leave the size to another test.
    QTest::addColumn<QRect>("geometry");
    // Compared for labels and buttons only; the grids carry an empty text here because they have
    // none to compare.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("lthema") << "lthema"
                            << "TLabel" << QRect() << "Stundenplan für Kim Platzhalter"
                            << "Stundenplan für Kim Platzhalter";
    QTest::newRow("tstundenplan") << "tstundenplan"
                                  << "TStringGrid" << QRect(31, 55, 401, 209) << QString()
                                  << "Stundenplan für Kim Platzhalter";
    // The ampersand belongs to the button's text, where it marks the access key. The accessible
    // name must come without it, as it is read out.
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
    // Only direct children are searched. A control moved into a container would not be found, and
    // its geometry would no longer be in the window's coordinates.
    auto *control = fstundenplan->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(control);
    // The name comes from the object's own meta-object, so a plain Qt button in place of the
    // program's class would fail here although a cast to QAbstractButton would accept it.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    // The title's size is its text's (titleSizesItself).
    if (geometry.isNull())
        QCOMPARE(control->pos(), QPoint(28, 17));
    else
        QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->accessibleName(), accessibleName);
    if (auto *label = qobject_cast<TLabel *>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QCOMPARE(label->font().family(), QStringLiteral("Arial"));
        // pixelSize() is -1 for a font set in points, so this also shows that the title's size is
        // fixed in pixels and does not follow the screen's resolution.
        QCOMPARE(label->font().pixelSize(), 21);
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
}

void TestMainWindow::fieldsHoldTheControls()
{
    const QList<QWidget *> fields{
        fstundenplan->BitBtn1,           fstundenplan->bstundenplan,
        fstundenplan->bstatistik,        fstundenplan->bstundenplan_leeren,
        fstundenplan->bstatistik_leeren, fstundenplan->lthema,
        fstundenplan->tstatistik,        fstundenplan->tstundenplan};
    // Goes with the list above by position: a field added to one needs its name at the same place
    // in the other.
    const QStringList names{
        "BitBtn1",           "bstundenplan", "bstatistik", "bstundenplan_leeren",
        "bstatistik_leeren", "lthema",       "tstatistik", "tstundenplan"};
    for (int i = 0; i < fields.size(); ++i) {
        QVERIFY(fields.at(i));
        // Other tests look controls up by object name while some use the fields; this check is
        // what makes the two ways interchangeable.
        QCOMPARE(fields.at(i)->objectName(), names.at(i));
        QCOMPARE(fields.at(i)->parentWidget(), fstundenplan);
    }
    QCOMPARE(fstundenplan->BitBtn1->ModalResult(), 11);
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
        // The 4 is the grid's edge, 2 pixels on each side. The timetable is 209 high and leaves
        // 205 for its nine rows, the statistics grid is 55 high and leaves 51 for two.
        QVERIFY(grid->RowCount() * grid->DefaultRowHeight() <= grid->height() - 4);
        QVERIFY(grid->ColCount() * grid->DefaultColWidth() <= grid->width() - 4);
    }
    // The largest text height that still fits. A row is the text height plus 7, so at 15 nine rows
    // need 9 * 22 = 198 of the 205 pixels, while at 16 they would need 9 * 23 = 207.
    QVERIFY(fstundenplan->tstundenplan->fontMetrics().height() <= 15);
}

void TestMainWindow::titleSizesItself_data()
{
    QTest::addColumn<QString>("family");
    // Checked by the test itself, so a row can't pass with a face that doesn't have the width it
    // was chosen for.
    QTest::addColumn<int>("wider"); // the text's width against the stored face's: 1, 0, -1
    // The description's Arial, served by Liberation Sans with the same
    // metrics, and two faces of other widths.
    QTest::newRow("as stored") << QString() << 0;
    QTest::newRow("wider face") << "DejaVu Sans" << 1;
    QTest::newRow("narrower face") << "DejaVu Sans Condensed" << -1;
}

void TestMainWindow::titleSizesItself()
{
    QFETCH(QString, family);
    QFETCH(int, wider);
    TLabel *title = fstundenplan->lthema;
    const QString text = QStringLiteral("Stundenplan für Kim Platzhalter");
    // Taken before the font is changed below, as it is the width the other faces are measured
    // against. In the first row the font stays, and the two widths are equal.
    const int storedAdvance = title->fontMetrics().horizontalAdvance(text);
    if (!family.isEmpty()) {
        if (!QFontDatabase::hasFamily(family))
            QSKIP("the face is not installed");
        QFont font = title->font();
        font.setFamily(family);
        title->setFont(font);
        // QFontInfo tells the face really in use. font().family() would only repeat the name asked
        // for, even where a substitute is drawn.
        QCOMPARE(QFontInfo(title->font()).family(), family);
    }
    // Fetched after setFont(): font metrics belong to the font they were made from and don't
    // follow a later change.
    const QFontMetrics metrics = title->fontMetrics();
    // The face is of the width the row is about.
    QCOMPARE((metrics.horizontalAdvance(text) > storedAdvance) -
                 (metrics.horizontalAdvance(text) < storedAdvance),
             wider);
    QCOMPARE(title->text(), text);
    // A new font may change the title's size but not its upper left corner, so it grows or shrinks
    // to the right and downwards.
    QCOMPARE(title->pos(), QPoint(28, 17));
    // As high as the font's text, as wide as the text (and its last glyph's
    // ink, which may reach a pixel past its advance).
    QCOMPARE(title->height(), metrics.height());
    // For an advance of 280 the label may be 280 to 282 wide. Less would cut the last glyph, more
    // would leave a gap that is not part of the text.
    const int advance = metrics.horizontalAdvance(text);
    QVERIFY2(
        title->width() >= advance && title->width() <= advance + 2,
        qPrintable(QStringLiteral("%1 for an advance of %2").arg(title->width()).arg(advance)));
    // The label shows every pixel of the text: as much ink as the same text
    // drawn with room to spare.
    QImage spare(title->width() + 40, title->height(), QImage::Format_RGB32);
    spare.fill(title->palette().color(QPalette::Window));
    {
        // The block ends the painter before the image is read below.
        QPainter painter(&spare);
        painter.setFont(title->font());
        painter.setPen(title->palette().color(QPalette::WindowText));
        painter.drawText(QRect(QPoint(0, 0), spare.size()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // Counts the pixels darker than a grey of 160, taking in the darker part of the smoothed glyph
    // edges. Only the totals are compared, so the place of the text in the image doesn't matter,
    // but a cut-off column lowers the count.
    auto ink = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 160;
        return dark;
    };
    QCOMPARE(ink(title->grab().toImage()), ink(spare));
}

void TestMainWindow::closeButtonImageSpacing()
{
    // The close button as it is painted, with a solid image in place of the
    // cross, so that the image's last column can be found.
    TBitBtn *close = fstundenplan->BitBtn1;
    QPixmap solid(16, 16);
    solid.fill(QColor(0, 0, 255));
    close->setIcon(QIcon(solid));
    const QImage button = close->grab().toImage();
    // The scan needs just one line, as a solid image has its full width on each of its lines. The
    // middle one crosses it because the image is centred in height.
    const int middle = button.height() / 2;
    int imageRight = -1, captionLeft = -1;
    for (int x = 0; x < button.width(); ++x) {
        // Runs over the whole width without stopping, so the last match is the image's right edge.
        // It needs the exact blue, which is why the image has to be drawn unscaled and unblended.
        const QRgb pixel = button.pixel(x, middle);
        if (pixel == qRgb(0, 0, 255))
            imageRight = x;
    }
    // Column by column from the left, so the first dark pixel at any height is the caption's left
    // edge; both loops stop once it is found. The search has to start right of the image, because
    // its blue has a grey value of 39 and would count as dark.
    for (int x = imageRight + 1; x < button.width() && captionLeft < 0; ++x)
        for (int y = 0; y < button.height() && captionLeft < 0; ++y)
            if (qGray(button.pixel(x, y)) < 128)
                captionLeft = x;
    QVERIFY(imageRight >= 0 && captionLeft >= 0);
    // Four pixels between image and caption; the "C" starts after its own
    // left bearing.
    const int bearing = qMax(0, close->fontMetrics().leftBearing(QLatin1Char('C')));
    // The columns strictly between the two: with the image ending at 49 and the caption's ink
    // starting at 54, 54 - 49 - 1 = 4, for a letter with no left bearing.
    QCOMPARE(captionLeft - imageRight - 1, 4 + bearing);
    // Image and caption together sit in the middle of the button.
    const int imageLeft = imageRight - 15;
    // The advance, not the ink, as that is the width the layout reserves for the caption.
    const int captionWidth = close->fontMetrics().horizontalAdvance(QStringLiteral("Close"));
    // Free columns right of the caption. On the button's 120 pixels, an image ending at 49 and a
    // caption of 32 give 119 - (49 + 4 + 32) = 34, and the image then starts at 49 - 15 = 34 as
    // well. The 2 pixels allowed below take up rounding.
    const int right = close->width() - 1 - (imageRight + 4 + captionWidth);
    QVERIFY2(qAbs(imageLeft - right) <= 2,
             qPrintable(QStringLiteral("left %1, right %2").arg(imageLeft).arg(right)));
}

void TestMainWindow::workedExample_data()
{
    // These may draw random numbers, as the seed set afterwards discards whatever they did to the
    // sequence.
    QTest::addColumn<QStringList>("before");  // clicked before seeding with 1
    // Only commands that draw nothing belong here; a single number drawn would shift each letter
    // of the expected timetables.
    QTest::addColumn<QStringList>("between"); // clicked after seeding, before generating

    QTest::newRow("after start") << QStringList{} << QStringList{};
    QTest::newRow("after clear") << QStringList{"bstundenplan_leeren"} << QStringList{};
    QTest::newRow("after generate") << QStringList{"bstundenplan", "bstundenplan"} << QStringList{};
    QTest::newRow("after the statistics commands")
        << QStringList{"bstatistik_leeren", "bstatistik"} << QStringList{};
    // The commands that draw nothing leave the sequence where it was.
    QTest::newRow("clear after seeding") << QStringList{} << QStringList{"bstundenplan_leeren"};
    QTest::newRow("statistics commands after seeding")
        << QStringList{} << QStringList{"bstatistik_leeren", "bstatistik", "bstatistik"};
}

void TestMainWindow::workedExample()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, between);
    // Taken before any click, so the statistics checks at the end cover the commands in both lists
    // as well as the two generations.
    const Snapshot start = Snapshot::take();
    for (const QString &name : before)
        clickOn(fstundenplan->findChild<QWidget *>(name));
    // Has to stand between the two lists: any earlier, and a generation in the first one would use
    // up part of the sequence.
    RandomSource::global().seed(1);
    for (const QString &name : between)
        clickOn(fstundenplan->findChild<QWidget *>(name));
    // Without this the row would pass even if the clear did nothing, as generating overwrites all
    // lessons anyway.
    if (between.contains(QStringLiteral("bstundenplan_leeren"))) {
        QCOMPARE(shownTimetable(), Blank);
        QCOMPARE(modelTimetable(), Blank);
    }

    clickOn(fstundenplan->bstundenplan);
    QCOMPARE(shownTimetable(), Worked1);
    QCOMPARE(modelTimetable(), Worked1);
    // The second click goes on with the same sequence.
    clickOn(fstundenplan->bstundenplan);
    // Seeding again before the second click would give the first timetable once more; the two
    // differ only because the sequence goes on.
    QCOMPARE(shownTimetable(), Worked2);
    QCOMPARE(modelTimetable(), Worked2);
    QCOMPARE(Snapshot::take().statistics, start.statistics);
    QCOMPARE(Snapshot::take().anzahl, start.anzahl);
}

void TestMainWindow::everyLessonIsASubjectLetter()
{
    // A seed of 0 works like any other.
    RandomSource::global().seed(0);
    // Many clicks from one fixed seed: enough lessons to meet a letter outside the range, yet the
    // same ones in every run.
    for (int click = 0; click < 50; ++click) {
        clickOn(fstundenplan->bstundenplan);
        for (int d = 1; d <= Days; ++d)
            for (int p = 1; p <= Periods; ++p) {
                const QString lesson = fstundenplan->tstundenplan->Cells(d, p);
                // Must come before the range check. Strings compare letter by letter, so "AB"
                // would also lie between "A" and "J".
                QCOMPARE(lesson.size(), 1);
                QVERIFY2(lesson >= QStringLiteral("A") && lesson <= QStringLiteral("J"),
                         qPrintable(lesson));
                // The window and the module array are written for the same lesson, so the shown
                // letter must be the stored byte.
                QCOMPARE(STPL[d][p], lesson.at(0).toLatin1());
            }
    }
}

void TestMainWindow::commandSequences_data()
{
    QTest::addColumn<QStringList>("buttons");
    // Decided by the last command in the list that writes the timetable: generating leaves
    // letters, clearing leaves spaces, and the statistics commands leave it as it is.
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
        clickOn(fstundenplan->findChild<QWidget *>(name));

    // The labels, the empty corner and the whole statistics panel are as the
    // set-up left them, whatever ran.
    const Snapshot now = Snapshot::take();
    // The first six texts are row 0, the corner and the day labels.
    QCOMPARE(now.timetable.mid(0, 6), QStringList({"", "Mon", "Die", "Mit", "Don", "Fre"}));
    // Column 0 of row p, six texts to a row: the label of period 3 is at index 18.
    for (int p = 1; p <= Periods; ++p)
        QCOMPARE(now.timetable.at(p * 6), QStringLiteral("%1. Stunde").arg(p));
    QCOMPARE(now.statistics,
             QStringList({"Fächer", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                          "Anzahl", "",  "",  "",  "",  "",  "",  "",  "",  "",  ""}));
    QCOMPARE(now.anzahl, QByteArray(10, '\0'));
    // Holds for both outcomes, so whatever ran last wrote the same lessons to the grid and to the
    // array.
    QCOMPARE(modelTimetable(), shownTimetable());
    if (timetable == QLatin1String("spaces"))
        QCOMPARE(shownTimetable(), Blank);
    else
        QVERIFY(filled());
}

void TestMainWindow::statisticsClearResets()
{
    // Nothing ever counts; put something in the way to see both loops run.
    ANZAHL[3] = 7;
    // The last subject, so a loop that stops one short is caught; 255 also stays distinct from 0
    // when the snapshot narrows it to a byte.
    ANZAHL[10] = 255;
    fstundenplan->tstatistik->SetCells(4, 1, QStringLiteral("9"));
    // Taken after the values above are planted and before the clear, to show that it touches
    // neither the shown timetable nor STPL.
    const QStringList timetable = Snapshot::take().timetable;
    const QByteArray stpl = Snapshot::take().stpl;
    clickOn(fstundenplan->bstatistik_leeren);
    QCOMPARE(Snapshot::take().anzahl, QByteArray(10, '\0'));
    QCOMPARE(fstundenplan->tstatistik->Cells(4, 1), QString());
    // The heading above the cleared cell: the clear must empty row 1 only, and column 4 is still
    // "D".
    QCOMPARE(fstundenplan->tstatistik->Cells(4, 0), QStringLiteral("D"));
    QCOMPARE(Snapshot::take().timetable, timetable);
    QCOMPARE(Snapshot::take().stpl, stpl);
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
        clickOn(fstundenplan->findChild<QWidget *>(name));
    // Snapshot and seed are read after the preparing clicks, so a difference can only come from
    // the Statistik clicks.
    const Snapshot snapshot = Snapshot::take();
    const quint32 seed = RandomSource::global().seedValue();
    for (int i = 0; i < clicks; ++i)
        clickOn(fstundenplan->bstatistik);
    QVERIFY(Snapshot::take() == snapshot);
    // The snapshot doesn't cover the random source, so it needs a check of its own: the command
    // must not draw a number.
    QCOMPARE(RandomSource::global().seedValue(), seed);
}

void TestMainWindow::paintsPerCommand_data()
{
    // The clear needs a generated timetable first, as it would otherwise have no letters to
    // replace.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("timetablePaints");
    QTest::addColumn<int>("statisticsPaints");

    // The cells a command writes are painted together, once, after it has
    // returned; a command that changes nothing paints nothing.
    QTest::newRow("generate") << QStringList{} << "bstundenplan" << 1 << 0;
    QTest::newRow("generate again") << QStringList{"bstundenplan"} << "bstundenplan" << 1 << 0;
    QTest::newRow("clear") << QStringList{"bstundenplan"} << "bstundenplan_leeren" << 1 << 0;
    // No paint even for the statistics grid: its count cells are empty at start, and writing the
    // same empty text again changes nothing.
    QTest::newRow("statistics clear") << QStringList{} << "bstatistik_leeren" << 0 << 0;
    QTest::newRow("statistics") << QStringList{"bstundenplan"} << "bstatistik" << 0 << 0;
}

void TestMainWindow::paintsPerCommand()
{
    QFETCH(QStringList, before);
    QFETCH(QString, command);
    QFETCH(int, timetablePaints);
    QFETCH(int, statisticsPaints);
    // click() runs the command without moving the focus, while a mouse click would take it from
    // the timetable and could cause a paint of its own.
    for (const QString &name : before)
        fstundenplan->findChild<QAbstractButton *>(name)->click();

    PaintCounter timetable, statistics;
    // Every paint from showing the window and from before, the title's
    // marking the end.
    QVERIFY(paintsDone(fstundenplan->lthema));
    // Paint events for the cells go to the viewport, not to the grid widget, so a filter on the
    // grid would miss them. The filters go in only now, after the pending paints are done, or
    // those would be counted too.
    fstundenplan->tstundenplan->viewport()->installEventFilter(&timetable);
    fstundenplan->tstatistik->viewport()->installEventFilter(&statistics);

    // A click that leaves the focus where it is, so that only the command
    // changes what the grids show.
    fstundenplan->findChild<QAbstractButton *>(command)->click();
    // Paints are queued, not done inside click(). Without waiting here the counts would still be
    // 0.
    QVERIFY(paintsDone(fstundenplan->lthema));
    QCOMPARE(timetable.paints, timetablePaints);
    QCOMPARE(statistics.paints, statisticsPaints);
}

void TestMainWindow::activationRepaintsNoGrid()
{
    // With the focus on a button, deactivating and activating the window
    // changes nothing that the grids show.
    if (compositorPlacesWindows())
        QSKIP("on Wayland only the compositor moves the activation between windows; "
              "a program cannot activate a window of its own");
    // The focus starts in the timetable. It has to leave before counting starts, because a grid
    // with the focus may look different once its window is inactive.
    giveFocus(fstundenplan->bstatistik);
    QWidget other;
    other.setGeometry(10, 10, 100, 100);
    // One counter for both grids and their headers, six viewports in all, as the expected total is
    // 0 and it doesn't matter which one painted.
    PaintCounter grids;
    QVERIFY(paintsDone(fstundenplan->lthema));
    for (TStringGrid *grid : {fstundenplan->tstundenplan, fstundenplan->tstatistik}) {
        grid->viewport()->installEventFilter(&grids);
        grid->horizontalHeader()->viewport()->installEventFilter(&grids);
        grid->verticalHeader()->viewport()->installEventFilter(&grids);
    }
    other.show();
    other.activateWindow();
    QVERIFY(waitForActiveWindow(&other));
    // Waits for the paints that losing the activation may cause before the window gets it back, so
    // that both changes are counted and neither hides in the other.
    QVERIFY(paintsDone(fstundenplan->lthema));
    fstundenplan->activateWindow();
    QVERIFY(waitForActiveWindow(fstundenplan));
    QVERIFY(paintsDone(fstundenplan->lthema));
    QCOMPARE(grids.paints, 0);
    // The button gets the focus back with the activation, so the grids were not repainted on
    // account of a focus that moved.
    QCOMPARE(QApplication::focusWidget(), fstundenplan->bstatistik);
}

void TestMainWindow::giveFocus(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    // A failed check returns from this helper only. The calling test is marked as failed but runs
    // on with the next line.
    QVERIFY(w->hasFocus());
}

void TestMainWindow::focusAtStart()
{
    // The window took its first focus when it was shown; nothing here moved it.
    QCOMPARE(QApplication::focusWidget(), fstundenplan->tstundenplan);
    QCOMPARE(fstundenplan->tstundenplan->currentIndex(),
             fstundenplan->tstundenplan->model()->index(0, 0));
}

void TestMainWindow::tabOrder()
{
    // The seven controls that take the focus. The title is not among them, as its focus policy is
    // Qt::NoFocus.
    const QList<QWidget *> order{fstundenplan->tstundenplan,        fstundenplan->BitBtn1,
                                 fstundenplan->bstundenplan,        fstundenplan->bstatistik,
                                 fstundenplan->bstundenplan_leeren, fstundenplan->bstatistik_leeren,
                                 fstundenplan->tstatistik};
    giveFocus(fstundenplan->tstundenplan);
    for (int i = 1; i <= 7; ++i) {
        // Sent to whichever widget has the focus at that moment, since it moves with each step. In
        // a grid, Tab has to leave the grid and not go to the next cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The remainder closes the circle: after the seventh Tab, 7 % 7 = 0 is the timetable
        // again.
        QCOMPARE(QApplication::focusWidget(), order.at(i % 7));
    }
    // Starts at 6 because the focus is back on the timetable, from where one step backwards is the
    // statistics grid.
    for (int i = 6; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), order.at(i));
    }
}

void TestMainWindow::arrowKeysOnButtons_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");

    // The arrows follow the tab order, not the places on the window: Close lies at y = 464, and
    // Down goes to a button above it, at y = 287.
    QTest::newRow("Down from close") << "BitBtn1" << int(Qt::Key_Down) << "bstundenplan";
    QTest::newRow("Up from close") << "BitBtn1" << int(Qt::Key_Up) << "tstundenplan";
    // There is no button to the right of Statistik, so Right goes to the next one in the tab
    // order, which lies lower and to the left.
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
    giveFocus(start);
    // The column holds a plain int, so the key is converted back to Qt's type here.
    QTest::keyClick(start, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
}

void TestMainWindow::enterOnButtonRunsItsCommand_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestMainWindow::enterOnButtonRunsItsCommand()
{
    QFETCH(int, key);
    // Fills the timetable first, so that the clear run by the first key press has something to
    // remove and the check for blanks means something.
    clickOn(fstundenplan->bstundenplan);
    giveFocus(fstundenplan->bstundenplan_leeren);
    QTest::keyClick(fstundenplan->bstundenplan_leeren, Qt::Key(key));
    QCOMPARE(shownTimetable(), Blank);
    // Generating comes second: starting from blanks, letters can only come from this key press.
    giveFocus(fstundenplan->bstundenplan);
    QTest::keyClick(fstundenplan->bstundenplan, Qt::Key(key));
    QVERIFY(filled());
    QCOMPARE(modelTimetable(), shownTimetable());
}

void TestMainWindow::keysThatChangeNothing_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // Two grids, an ordinary button and the close button, each with the same nine keys. The letter
    // C is left out, as it closes the window, and so are Enter and Space on buttons, which run
    // their commands.
    const QStringList targets{"tstundenplan", "bstundenplan", "BitBtn1", "tstatistik"};
    for (const QString &target : targets) {
        // addRow() formats its name like printf, which gives each pair of target and key its own
        // row name in the results.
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
    // With letters in the timetable, Delete, Backspace or Ctrl+X would have something to remove.
    clickOn(fstundenplan->bstundenplan);
    // "Q" is no subject letter, so a paste would show in the snapshot, and a copied lesson would
    // replace it on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("Q"));
    auto *target = fstundenplan->findChild<QWidget *>(focus);
    // After the click above, which may move the focus, and before the snapshot.
    giveFocus(target);
    const Snapshot before = Snapshot::take();

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QVERIFY(Snapshot::take() == before);
    // Only Ctrl+C writes to the clipboard: Ctrl+X cuts nothing and copies
    // nothing, Ctrl+V pastes nothing, and no other key touches it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Q"));
    QVERIFY(!Application->Terminated());
    QVERIFY(fstundenplan->isVisible());
    // A key that only moved the focus would leave the snapshot unchanged, so this is checked as
    // well.
    QCOMPARE(QApplication::focusWidget(), target);
}

void TestMainWindow::accessibility()
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(fstundenplan);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Stundenplan"));
    // What a screen reader announces of each control: its name once, its
    // role; the window's own name is not repeated by the control that has
    // the focus when the window opens.
    const QList<std::pair<QString, QAccessible::Role>> expected{
        {"Stundenplan für Kim Platzhalter", QAccessible::StaticText},
        {"Stundenplan für Kim Platzhalter", QAccessible::Table},
        {"Close", QAccessible::Button},
        {"Stundenplan erzeugen", QAccessible::Button},
        {"Statistik", QAccessible::Button},
        {"Stundenplan löschen", QAccessible::Button},
        {"Statistik löschen", QAccessible::Button},
        {"Statistik", QAccessible::Table}};
    QList<std::pair<QString, QAccessible::Role>> children;
    for (int i = 0; i < window->childCount(); ++i)
        children.append({window->child(i)->text(QAccessible::Name), window->child(i)->role()});
    // Compares number and order too, so a control added or moved has to be entered in the list.
    // The two entries named "Statistik", button and table, differ only in their role.
    QCOMPARE(children, expected);
    // The title labels the timetable, so that a screen reader takes the two
    // for one.
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(fstundenplan->lthema);
    // The relation is asked from the timetable's side: it names its label. Exactly one is
    // expected, or the name could be announced more than once.
    QAccessibleInterface *timetable =
        QAccessible::queryAccessibleInterface(fstundenplan->tstundenplan);
    const auto labels = timetable->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    // Qt keeps one accessible interface per object, so comparing the pointers compares the
    // controls.
    QCOMPARE(labels.first().first, title);
    // Close tells its access key, which screen readers read as its shortcut.
    QAccessibleInterface *close = QAccessible::queryAccessibleInterface(fstundenplan->BitBtn1);
    QAccessibleActionInterface *actions = close->actionInterface();
    QVERIFY(actions);
    // Comes from the ampersand in the button's text "&Close"; moving it to another letter changes
    // this shortcut and the closing keys tested below.
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
             QStringList{"Alt+C"});
    // What a screen reader reads from the grids is tst_accessibility's.
}

// The keys that close the window, on whichever control has the focus. A
// click on Close and the desktop's close request are the whole-program
// tests' (tests/system/program_test.sh), as they come from outside.
void TestMainWindow::closeKeys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // Plain ints, so that they can be combined with | and stored in the int column without a cast
    // in each row.
    const int shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("C in the timetable") << "tstundenplan" << int(Qt::Key_C) << shift;
    QTest::newRow("c on a button") << "bstatistik" << int(Qt::Key_C) << 0;
    QTest::newRow("c in the statistics") << "tstatistik" << int(Qt::Key_C) << 0;
    QTest::newRow("c on Close") << "BitBtn1" << int(Qt::Key_C) << 0;
    QTest::newRow("Alt+C on a button") << "bstundenplan" << int(Qt::Key_C) << (alt | shift);
    QTest::newRow("Alt+c in the timetable") << "tstundenplan" << int(Qt::Key_C) << alt;
    // Return and Space close the window only from Close itself; on another button they would run
    // that button's command.
    QTest::newRow("Enter on Close") << "BitBtn1" << int(Qt::Key_Return) << 0;
    QTest::newRow("Space on Close") << "BitBtn1" << int(Qt::Key_Space) << 0;
}

void TestMainWindow::closeKeys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Gives the snapshot letters to compare, so that a clear run on closing would be noticed.
    clickOn(fstundenplan->bstundenplan);
    auto *target = fstundenplan->findChild<QWidget *>(focus);
    giveFocus(target);
    const Snapshot before = Snapshot::take();

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // keyClick() delivers the key before it returns, so the flag can be read at once. No event
    // loop of the program has to end first.
    QVERIFY(Application->Terminated());
    QCOMPARE(Application->ExitCode(), 0);
    // Closing runs no handler of the program and destroys nothing yet.
    QVERIFY(Snapshot::take() == before);
    QVERIFY(fstundenplan);
    QCOMPARE(Application->MainForm(), fstundenplan);
}

// This main function creates no application object, unlike QTEST_MAIN. The tests bring up the
// program anew in init(), and one made here would outlive each run.
QTEST_APPLESS_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
