// Failures injected into the real window's handlers: its timetable is a
// grid whose writes can be made to fail (failinggrid.h). What the user is
// told, what the cells and STPL hold after it, and how the run goes on.
#include "errordialogs.h"
#include "failinggrid.h"
#include "programrun.h"

#include <QRegularExpression>

namespace {

// The program's window, its description stored under this class's name with
// the timetable of class TFailingGrid (CMakeLists.txt makes it from the
// program's own).
class TFailingWindow : public Tfstundenplan
{
    Q_OBJECT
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
    // Builds and shows the program's window with its failing timetable.
    bool showFailingWindow();

    std::unique_ptr<ProgramRun> m_run;
    std::unique_ptr<ErrorDialogs> m_dialogs;
};

void TestErrorInjection::init()
{
    m_run = std::make_unique<ProgramRun>();
    m_dialogs = std::make_unique<ErrorDialogs>();
    RegisterClass<TFailingGrid>();
    TFailingGrid::failAtWrite(0);
}

void TestErrorInjection::cleanup()
{
    TFailingGrid::failAtWrite(0);
    m_dialogs.reset();
    m_run.reset();
}

bool TestErrorInjection::showFailingWindow()
{
    TFailingWindow *window = nullptr;
    Application->CreateForm(window);
    fstundenplan = window;
    if (!window)
        return false;
    window->show();
    return waitForActiveWindow(window);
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
    QVERIFY(showFailingWindow());
    m_dialogs->answer = ok ? ErrorDialogs::Ok : ErrorDialogs::Cancel;
    RandomSource::global().seed(1);
    clickOn(fstundenplan->findChild<QWidget *>(before));
    auto *button = fstundenplan->findChild<QWidget *>(command);
    TFailingGrid::failAtWrite(failAt, message);
    clickOn(button);

    QCOMPARE(m_dialogs->texts, QStringList{errorDialogText(message)});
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
    QCOMPARE(m_dialogs->texts.size(), 1);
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
    m_dialogs->answer = ok ? ErrorDialogs::Ok : ErrorDialogs::Cancel;
    // The fifth label write ("5. Stunde") runs out of memory.
    TFailingGrid::failAtWrite(5);
    TFailingWindow *form = nullptr;
    Application->CreateForm(form);
    fstundenplan = form;

    QCOMPARE(m_dialogs->texts, QStringList{errorDialogText("Out of memory")});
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
