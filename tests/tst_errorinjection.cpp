// Failures injected into the real window's handlers through the grid's
// write seam. Each function runs in a process of its own: the window is
// created once per run, and some of them end the run.
#include "randomsource.h"
#include "testfonts.h"
#include "testmain.h"
#include "ustundenplan.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

namespace {

// Makes the n-th cell write from now on fail as if memory ran out, or with
// the given message.
void FailAtWrite(int n, const QString &message = QString())
{
    auto count = std::make_shared<int>(0);
    TStringGrid::BeforeWrite = [count, n, message](int, int) {
        if (++*count != n)
            return;
        if (message.isEmpty())
            throw std::bad_alloc();
        throw std::runtime_error(message.toStdString());
    };
}

QString Lessons()
{
    QString text;
    for (int d = 1; d <= Days; ++d)
        for (int p = 1; p <= Periods; ++p)
            text += fstundenplan->tstundenplan->Cells(d, p);
    return text;
}

QString ModelLessons()
{
    QString text;
    for (int d = 1; d <= Days; ++d)
        for (int p = 1; p <= Periods; ++p)
            text += QLatin1Char(STPL[d][p]);
    return text;
}

// Letters 65 + draw(10) for draws first..first+count-1 of seed 1.
QString Letters(int first, int count)
{
    RandomSource source;
    source.Seed(1);
    for (int i = 0; i < first; ++i)
        source.Draw(10);
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(65 + source.Draw(10));
    return text;
}

} // namespace

class TestErrorInjection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handlerFailureThenOk();
    void handlerFailureThenCancel();
    void creationOutOfMemoryThenOk();
    void fontEdges_data();
    void fontEdges();

private:
    QStringList m_prompts;
    bool m_answer = true;
};

void TestErrorInjection::init()
{
    RequireDerivedFormResource = true;
    Application->SetExceptionPrompt([this](const QString &, const QString &text) {
        m_prompts << text;
        return m_answer;
    });
}

void TestErrorInjection::cleanup()
{
    TStringGrid::BeforeWrite = nullptr;
}

void TestErrorInjection::handlerFailureThenOk()
{
    Application->CreateForm(fstundenplan);
    fstundenplan->show();
    QTest::mouseClick(fstundenplan->bstundenplan_leeren, Qt::LeftButton);
    RandomSource::Global().Seed(1);

    // The twelfth lesson (Tuesday, 4th period) cannot be stored.
    FailAtWrite(12, QStringLiteral("Injected failure"));
    QTest::mouseClick(fstundenplan->bstundenplan, Qt::LeftButton);

    QCOMPARE(m_prompts, QStringList{TApplication::ExceptionText("Injected failure")});
    // The lessons before it are new, it and the ones after keep their old
    // text, and the model follows the cells.
    const QString expected = Letters(0, 11) + QString(29, QLatin1Char(' '));
    QCOMPARE(Lessons(), expected);
    QCOMPARE(ModelLessons(), expected);
    QVERIFY(!Application->Terminated());
    QVERIFY(fstundenplan->isVisible());

    // The next click works and goes on with the sequence after the 12 draws.
    QTest::mouseClick(fstundenplan->bstundenplan, Qt::LeftButton);
    QCOMPARE(Lessons(), Letters(12, 40));
    QCOMPARE(ModelLessons(), Letters(12, 40));
    QCOMPARE(m_prompts.size(), 1);
}

void TestErrorInjection::handlerFailureThenCancel()
{
    Application->CreateForm(fstundenplan);
    fstundenplan->show();
    m_answer = false;
    FailAtWrite(1, QStringLiteral("Injected failure."));
    QTest::mouseClick(fstundenplan->bstundenplan_leeren, Qt::LeftButton);

    QCOMPARE(m_prompts, QStringList{TApplication::ExceptionText("Injected failure.")});
    QVERIFY(Application->Terminated());
    QVERIFY(!fstundenplan->isVisible());
    QCOMPARE(Application->Run(), TApplication::ExitFailure);
}

void TestErrorInjection::creationOutOfMemoryThenOk()
{
    // The fifth label write ("5. Stunde") runs out of memory.
    FailAtWrite(5);
    Application->CreateForm(fstundenplan);

    QCOMPARE(m_prompts, QStringList{TApplication::ExceptionText("Out of memory")});
    QVERIFY(fstundenplan);
    QCOMPARE(Application->MainForm(), fstundenplan);
    TStringGrid *grid = fstundenplan->tstundenplan;
    for (int p = 1; p <= 4; ++p)
        QCOMPARE(grid->Cells(0, p), QStringLiteral("%1. Stunde").arg(p));
    for (int p = 5; p <= 8; ++p)
        QCOMPARE(grid->Cells(0, p), QString());
    QCOMPARE(grid->Cells(1, 0), QString());
    QCOMPARE(fstundenplan->tstatistik->Cells(0, 0), QString());

    // Start-up goes on: the window is shown and works.
    bool shown = false;
    QTimer::singleShot(0, fstundenplan, [&shown] {
        shown = fstundenplan->isVisible();
        QTest::mouseClick(fstundenplan->bstundenplan, Qt::LeftButton);
        QTest::keyClick(fstundenplan->bstundenplan, Qt::Key_C);
    });
    QCOMPARE(Application->Run(), TApplication::ExitSuccess);
    QVERIFY(shown);
    QVERIFY(QRegularExpression(QStringLiteral("^[A-J]{40}$")).match(Lessons()).hasMatch());
}

void TestErrorInjection::fontEdges_data()
{
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<bool>("timetableScrolls");
    QTest::addColumn<bool>("statisticsFits");

    QTest::newRow("16") << 16 << true << true;
    QTest::newRow("19") << 19 << true << false;
}

void TestErrorInjection::fontEdges()
{
    QFETCH(int, textHeight);
    QFETCH(bool, timetableScrolls);
    QFETCH(bool, statisticsFits);

    // A default font of that text height, before the window is built.
    const std::optional<QFont> font = FontWithTextHeight(textHeight);
    if (!font)
        QSKIP("no installed font has this text height");
    QApplication::setFont(*font);
    Application->CreateForm(fstundenplan);
    fstundenplan->show();
    QVERIFY(QTest::qWaitForWindowExposed(fstundenplan));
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

STUNDENPLAN_TEST_MAIN(TestErrorInjection)
#include "tst_errorinjection.moc"
