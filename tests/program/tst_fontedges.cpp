// The real window built with a larger default font: at a text height of 16
// pixels the timetable starts to scroll, at 19 the statistics grid cuts off
// its count row and still shows no scroll bar.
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

    QTest::newRow("16") << 16 << true << true;
    QTest::newRow("19") << 19 << true << false;
}
void TestFontEdges::fontEdges()
{
    QFETCH(int, textHeight);
    QFETCH(bool, timetableScrolls);
    QFETCH(bool, statisticsFits);

    // A default font of that text height, before the window is built.
    m_run = std::make_unique<ProgramRun>();
    const std::optional<QFont> font = FontWithTextHeight(textHeight);
    if (!font)
        QSKIP("no installed font has this text height");
    QApplication::setFont(*font);
    QVERIFY(ShowMainWindow());
    QCoreApplication::processEvents();

    TStringGrid *timetable = fstundenplan->tstundenplan;
    QCOMPARE(timetable->DefaultRowHeight(), textHeight + 7);
    QCOMPARE(timetable->verticalScrollBar()->isVisible(), timetableScrolls);
    QCOMPARE(timetable->horizontalScrollBar()->isVisible(), timetableScrolls);
    // Scrolled to the end, the weekday and period labels stay in place.
    timetable->verticalScrollBar()->setValue(timetable->verticalScrollBar()->maximum());
    timetable->horizontalScrollBar()->setValue(timetable->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const int rowHeight = timetable->DefaultRowHeight();
    const int colWidth = timetable->DefaultColWidth();
    QCOMPARE(timetable->horizontalHeader()->mapTo(timetable, QPoint(0, 0)),
             QPoint(2 + colWidth, 2));
    QCOMPARE(timetable->verticalHeader()->mapTo(timetable, QPoint(0, 0)), QPoint(2, 2 + rowHeight));
    QVERIFY(timetable->rowViewportPosition(0) < 0);
    // The labels move along with the body they name.
    QCOMPARE(timetable->horizontalHeader()->offset(), timetable->horizontalScrollBar()->value());
    QCOMPARE(timetable->verticalHeader()->offset(), timetable->verticalScrollBar()->value());

    TStringGrid *statistics = fstundenplan->tstatistik;
    const int bottom = statistics->rowViewportPosition(0) + statistics->rowHeight(0);
    QCOMPARE(bottom <= statistics->viewport()->height(), statisticsFits);
    QVERIFY(!statistics->verticalScrollBar()->isVisible());
    QVERIFY(!statistics->horizontalScrollBar()->isVisible());
}

QTEST_APPLESS_MAIN(TestFontEdges)
#include "tst_fontedges.moc"
