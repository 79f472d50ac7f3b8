// Failures injected into the real window's handlers through the grids'
// write hooks: what the user is told, what the cells and STPL hold after it,
// and how the run goes on.
#include "programrun.h"

#include <QRegularExpression>

namespace {

// A write hook under which the n-th cell write from now on fails as if
// memory ran out, or with the given message.
std::function<void(int, int)> FailAtWrite(int n, const QString &message = QString())
{
    auto count = std::make_shared<int>(0);
    return [count, n, message](int, int) {
        if (++*count != n)
            return;
        if (message.isEmpty())
            throw std::bad_alloc();
        throw std::runtime_error(message.toStdString());
    };
}

// The window whose creation handler runs out of memory at its fifth write to
// the timetable. Its own creation handler hides the program window's; its
// description is the program window's, stored under its own class name.
class TFailingCreation : public Tfstundenplan
{
    Q_OBJECT

public:
    Q_INVOKABLE void FormCreate(QObject *Sender)
    {
        tstundenplan->SetBeforeWrite(FailAtWrite(5));
        Tfstundenplan::FormCreate(Sender);
    }
};

QString Lessons()
{
    return Timetable(QString());
}

QString ModelLessons()
{
    return ModelTimetable(QString());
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

private:
    std::unique_ptr<ProgramRun> m_run;
    QStringList m_prompts;
    bool m_answer = true;
};

void TestErrorInjection::init()
{
    m_run = std::make_unique<ProgramRun>();
    m_prompts.clear();
    m_answer = true;
    Application->Exceptions().SetPrompt([this](const QString &, const QString &text) {
        m_prompts << text;
        return m_answer;
    });
}

void TestErrorInjection::cleanup()
{
    m_run.reset();
}

void TestErrorInjection::handlerFailureThenOk()
{
    QVERIFY(ShowMainWindow());
    QTest::mouseClick(fstundenplan->bstundenplan_leeren, Qt::LeftButton);
    RandomSource::Global().Seed(1);

    // The twelfth lesson (Tuesday, 4th period) cannot be stored.
    fstundenplan->tstundenplan->SetBeforeWrite(FailAtWrite(12, QStringLiteral("Injected failure")));
    QTest::mouseClick(fstundenplan->bstundenplan, Qt::LeftButton);

    QCOMPARE(m_prompts, QStringList{ExceptionReporter::ExceptionText("Injected failure")});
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
    QVERIFY(ShowMainWindow());
    m_answer = false;
    fstundenplan->tstundenplan->SetBeforeWrite(FailAtWrite(1, QStringLiteral("Injected failure.")));
    QTest::mouseClick(fstundenplan->bstundenplan_leeren, Qt::LeftButton);

    QCOMPARE(m_prompts, QStringList{ExceptionReporter::ExceptionText("Injected failure.")});
    QVERIFY(Application->Terminated());
    QVERIFY(!fstundenplan->isVisible());
    QCOMPARE(Application->Run(), TApplication::ExitFailure);
}

void TestErrorInjection::creationOutOfMemoryThenOk()
{
    // The fifth label write ("5. Stunde") runs out of memory.
    TFailingCreation *form = nullptr;
    Application->CreateForm(form);
    fstundenplan = form;

    QCOMPARE(m_prompts, QStringList{ExceptionReporter::ExceptionText("Out of memory")});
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
    grid->SetBeforeWrite(nullptr);
    bool shown = false;
    const int exitCode = RunGuarded([&shown] {
        shown = fstundenplan->isVisible();
        QTest::mouseClick(fstundenplan->bstundenplan, Qt::LeftButton);
        QTest::keyClick(fstundenplan->bstundenplan, Qt::Key_C);
    });
    QCOMPARE(exitCode, TApplication::ExitSuccess);
    QVERIFY(shown);
    QVERIFY(QRegularExpression(QStringLiteral("^[A-J]{40}$")).match(Lessons()).hasMatch());
}

QTEST_APPLESS_MAIN(TestErrorInjection)
#include "tst_errorinjection.moc"
