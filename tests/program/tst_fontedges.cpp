// The real window built with a larger default font: at a text height of 16
// pixels the timetable starts to scroll, at 19 the statistics grid cuts off
// its count row and still shows no scroll bar. How a grid alone follows its
// font is tst_stringgrid's.
#include "programrun.h"
#include "testfonts.h"

#include <QHeaderView>
#include <QScrollBar>

class TestFontEdges : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void fontEdges_data();
    void fontEdges();

private:
    std::unique_ptr<ProgramRun> m_run;
};

void TestFontEdges::cleanup()
{
    m_run.reset();
}

void TestFontEdges::fontEdges_data()
{
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<bool>("timetableScrolls");
    QTest::addColumn<bool>("statisticsFits");

    // The timetable has 205 pixels inside its edge for nine rows, the
    // statistics grid 51 for two; each side of each edge.
    QTest::newRow("15") << 15 << false << true;
    QTest::newRow("16") << 16 << true << true;
    QTest::newRow("18") << 18 << true << true;
    QTest::newRow("19") << 19 << true << false;
    QTest::newRow("30") << 30 << true << false;
}

void TestFontEdges::fontEdges()
{
    QFETCH(int, textHeight);
    QFETCH(bool, timetableScrolls);
    QFETCH(bool, statisticsFits);

    // A default font of that text height, before the window is built.
    m_run = std::make_unique<ProgramRun>();
    const std::optional<QFont> font = fontWithTextHeight(textHeight);
    if (!font)
        QSKIP("no installed font has this text height");
    QApplication::setFont(*font);
    QVERIFY(showMainWindow());
    QCoreApplication::processEvents();

    TStringGrid *timetable = fstundenplan->tstundenplan;
    QCOMPARE(timetable->DefaultRowHeight(), textHeight + 7);
    const int last = timetable->model()->rowCount() - 1;
    QCOMPARE(timetable->rowViewportPosition(last) + timetable->rowHeight(last) <=
                 timetable->viewport()->height(),
             !timetableScrolls);
    QCOMPARE(timetable->verticalScrollBar()->isVisible(), timetableScrolls);
    QCOMPARE(timetable->horizontalScrollBar()->isVisible(), timetableScrolls);
    if (timetableScrolls) {
        // Scrolled to the end, the weekday and period labels stay in place.
        timetable->verticalScrollBar()->setValue(timetable->verticalScrollBar()->maximum());
        timetable->horizontalScrollBar()->setValue(timetable->horizontalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const int rowHeight = timetable->DefaultRowHeight();
        const int colWidth = timetable->DefaultColWidth();
        QCOMPARE(timetable->horizontalHeader()->mapTo(timetable, QPoint(0, 0)),
                 QPoint(2 + colWidth, 2));
        QCOMPARE(timetable->verticalHeader()->mapTo(timetable, QPoint(0, 0)),
                 QPoint(2, 2 + rowHeight));
        QVERIFY(timetable->rowViewportPosition(0) < 0);
        // The labels move along with the body they name.
        QCOMPARE(timetable->horizontalHeader()->offset(),
                 timetable->horizontalScrollBar()->value());
        QCOMPARE(timetable->verticalHeader()->offset(), timetable->verticalScrollBar()->value());
    }

    // The statistics grid never scrolls: what does not fit is cut off.
    TStringGrid *statistics = fstundenplan->tstatistik;
    QCOMPARE(statistics->DefaultRowHeight(), textHeight + 7);
    const int countRow = statistics->model()->rowCount() - 1;
    const int bottom = statistics->rowViewportPosition(countRow) + statistics->rowHeight(countRow);
    QCOMPARE(bottom <= statistics->viewport()->height(), statisticsFits);
    QVERIFY(!statistics->verticalScrollBar()->isVisible());
    QVERIFY(!statistics->horizontalScrollBar()->isVisible());
}

QTEST_APPLESS_MAIN(TestFontEdges)
#include "tst_fontedges.moc"
