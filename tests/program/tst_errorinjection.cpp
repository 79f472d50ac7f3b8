// Failures injected into the real window's handlers through the grids'
// write hooks: what the user is told, what the cells and STPL hold after it,
// and how the run goes on.
#include "programrun.h"

#include <QRegularExpression>

namespace {

// A write hook under which the n-th cell write from now on fails as if
// memory ran out, or with the given message.
std::function<void(int, int)> failAtWrite(int n, const QString &message = QString())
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
        tstundenplan->SetBeforeWrite(failAtWrite(5));
        Tfstundenplan::FormCreate(Sender);
    }
};

QString lessons()
{
    return shownTimetable(QString());
}

QString modelLessons()
{
    return modelTimetable(QString());
}

// Letters first..first+count-1 of what seed 1 draws: the worked example's
// two timetables one after the other.
QString letters(int first, int count)
{
    return QString(Worked1 + Worked2).remove(QLatin1Char(' ')).mid(first, count);
}

QString spaces(int count)
{
    return QString(count, QLatin1Char(' '));
}

} // namespace

class TestErrorInjection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handlerFailure_data();
    void handlerFailure();
    void creationOutOfMemory_data();
    void creationOutOfMemory();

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
    Application->Exceptions().setPrompt([this](const QString &, const QString &text) {
        m_prompts << text;
        return m_answer;
    });
}

void TestErrorInjection::cleanup()
{
    m_run.reset();
}

void TestErrorInjection::handlerFailure_data()
{
    QTest::addColumn<QString>("before");  // the button clicked after seeding with 1
    QTest::addColumn<QString>("command"); // the button whose handler fails
    QTest::addColumn<int>("failAt");      // the lesson write that fails
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("afterError"); // the 40 lessons after the failure
    QTest::addColumn<QString>("afterNext");  // and after the next click, if OK

    // The twelfth lesson (Tuesday, 4th period) cannot be stored: the lessons
    // before it are new, it and the ones after keep their old text. The next
    // generate goes on with the sequence after the 12 draws.
    const QString generated = letters(0, 11) + spaces(29);
    QTest::newRow("generate, 12th lesson, OK")
        << "bstundenplan_leeren"
        << "bstundenplan" << 12 << "Injected failure" << true << generated << letters(12, 40);
    QTest::newRow("generate, 12th lesson, Cancel")
        << "bstundenplan_leeren"
        << "bstundenplan" << 12 << "Injected failure" << false << generated << QString();
    const QString cleared = spaces(11) + letters(11, 29);
    QTest::newRow("clear, 12th lesson, OK")
        << "bstundenplan"
        << "bstundenplan_leeren" << 12 << "Injected failure." << true << cleared << spaces(40);
    QTest::newRow("clear, first lesson, Cancel")
        << "bstundenplan"
        << "bstundenplan_leeren" << 1 << "Injected failure." << false << letters(0, 40)
        << QString();
}

void TestErrorInjection::handlerFailure()
{
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(int, failAt);
    QFETCH(QString, message);
    QFETCH(bool, ok);
    QFETCH(QString, afterError);
    QFETCH(QString, afterNext);
    QVERIFY(showMainWindow());
    m_answer = ok;
    RandomSource::global().seed(1);
    clickOn(fstundenplan->findChild<QWidget *>(before));
    auto *button = fstundenplan->findChild<QWidget *>(command);
    fstundenplan->tstundenplan->SetBeforeWrite(failAtWrite(failAt, message));
    clickOn(button);

    QCOMPARE(m_prompts, QStringList{ExceptionReporter::exceptionText(message)});
    // The model follows the cells.
    QCOMPARE(lessons(), afterError);
    QCOMPARE(modelLessons(), afterError);

    if (!ok) {
        QVERIFY(Application->Terminated());
        QVERIFY(!fstundenplan->isVisible());
        QCOMPARE(Application->Run(), ExitCodeAfterError);
        return;
    }
    QVERIFY(!Application->Terminated());
    QVERIFY(fstundenplan->isVisible());
    // The next click works.
    clickOn(button);
    QCOMPARE(lessons(), afterNext);
    QCOMPARE(modelLessons(), afterNext);
    QCOMPARE(m_prompts.size(), 1);
}

void TestErrorInjection::creationOutOfMemory_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestErrorInjection::creationOutOfMemory()
{
    QFETCH(bool, ok);
    m_answer = ok;
    // The fifth label write ("5. Stunde") runs out of memory.
    TFailingCreation *form = nullptr;
    Application->CreateForm(form);
    fstundenplan = form;

    QCOMPARE(m_prompts, QStringList{ExceptionReporter::exceptionText("Out of memory")});
    if (!ok) {
        // The run ends with 217 and the window is never shown.
        QVERIFY(Application->Terminated());
        QCOMPARE(Application->Run(), ExitCodeAfterError);
        QVERIFY(!fstundenplan || !fstundenplan->isVisible());
        return;
    }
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
    const int exitCode = runGuarded([&shown] {
        shown = fstundenplan->isVisible();
        QTest::mouseClick(fstundenplan->bstundenplan, Qt::LeftButton);
        QTest::keyClick(fstundenplan->bstundenplan, Qt::Key_C);
    });
    QCOMPARE(exitCode, 0);
    QVERIFY(shown);
    QVERIFY(QRegularExpression(QStringLiteral("^[A-J]{40}$")).match(lessons()).hasMatch());
}

QTEST_APPLESS_MAIN(TestErrorInjection)
#include "tst_errorinjection.moc"
