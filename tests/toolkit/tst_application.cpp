// The application object's start, error dialog, error paths and end of the
// run; each test function runs the program afresh.
#include "errordialogs.h"
#include "programrun.h"
#include "testforms.h"

#include <QAccessible>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Delivers an event that its receiver cannot handle.
class FaultyObject : public QObject
{
protected:
    // Throws from event() itself rather than from a window's handler, so the exception leaves in
    // the middle of sendEvent. Other event types get QObject's normal treatment.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("event failed");
        return QObject::event(event);
    }
};

// Answers the error dialog as a user does: Enter, the OK or Cancel button,
// Esc, or the desktop's close request.
void answerDialog(QMessageBox *box, const QString &answer)
{
    // Text that matches no branch closes the box; the data rows pass "close" for that.
    if (answer == QLatin1String("Enter"))
        QTest::keyClick(box, Qt::Key_Return);
    else if (answer == QLatin1String("OK"))
        box->button(QMessageBox::Ok)->click();
    else if (answer == QLatin1String("Cancel"))
        box->button(QMessageBox::Cancel)->click();
    else if (answer == QLatin1String("Esc"))
        QTest::keyClick(box, Qt::Key_Escape);
    else
        box->close();
}

} // namespace

// A typical test arms TTestForm::failWith, then clicks bgo or creates the window so that the
// handler throws, and compares what m_dialogs recorded with the state of Application. Tests that
// answer the real message box drop m_dialogs first.
class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exceptionText_data();
    void exceptionText();
    void titleIsExecutableName();
    void errorDialog_data();
    void errorDialog();

    void errorPaths_data();
    void errorPaths();
    void errorWhileDialogIsShown();
    void runFailedBeforeAnyWindowGoes_data();
    void runFailedBeforeAnyWindowGoes();
    void missingDescription_data();
    void missingDescription();
    void closingEndsRunWithZero();
    void strayExceptionIsReported();

private:
    // Builds the test window and shows it.
    void showForm();

    // Declared before m_dialogs, so that the dialogs would go first in implicit destruction too,
    // as in cleanup().
    std::unique_ptr<ProgramRun> m_run;
    // Null in the tests that answer the dialog themselves.
    std::unique_ptr<ErrorDialogs> m_dialogs;
    // Filled by CreateForm and not deleted here. It stays null in tests that create no TTestForm,
    // so check it before use there.
    TTestForm *m_form = nullptr;
};

// Runs before each data row as well. failWith and clicks are static and outlive the window: a
// message left over from an earlier test would make the next FormCreate throw, and old clicks
// would shift the numbers that bgoClick writes. The other static members of TTestForm are not
// reset here.
void TestApplication::init()
{
    m_run = std::make_unique<ProgramRun>();
    TTestForm::failWith.reset();
    TTestForm::clicks = 0;
    m_dialogs = std::make_unique<ErrorDialogs>();
    m_form = nullptr;
}

// Takes things down in the reverse order of init(). Resetting m_dialogs again is harmless where a
// test has already done so.
void TestApplication::cleanup()
{
    m_dialogs.reset();
    m_run.reset();
}

// Arm failWith only after this call if a click is meant to fail: FormCreate runs in here and would
// use the message up. The wait for exposure lets the clicks that follow reach a window that is
// really on screen.
void TestApplication::showForm()
{
    Application->CreateForm(m_form);
    QVERIFY(m_form);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestApplication::exceptionText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // Starts with two line breaks, which leave a blank line after the message: "Boom" becomes
    // "Boom.", an empty line, then the two instructions.
    const QString tail = QStringLiteral("\n\nPress OK to ignore and risk data corruption.\n"
                                        "Press Cancel to kill the program.");
    QTest::newRow("full stop added") << "Boom"
                                     << "Boom." + tail;
    QTest::newRow("full stop kept") << "Boom."
                                    << "Boom." + tail;
    QTest::newRow("grid message") << "Index Out of range Cell[Col=6 Row=0]"
                                  << "Index Out of range Cell[Col=6 Row=0]." + tail;
    QTest::newRow("umlauts") << "Fächer fehlen"
                             << "Fächer fehlen." + tail;
    // An empty message still throws, as failWith then holds an empty string and is not itself
    // empty. Only the added full stop remains of it.
    QTest::newRow("empty message") << ""
                                   << "." + tail;
}

// Comparing the whole list also checks that the click raised exactly one dialog.
void TestApplication::exceptionText()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    showForm();
    TTestForm::failWith = message;
    QTest::mouseClick(m_form->bgo, Qt::LeftButton);
    QCOMPARE(m_dialogs->texts, QStringList{expected});
}

void TestApplication::titleIsExecutableName()
{
    // The literal is the name of this test program. Renaming the program means changing it here
    // and in the captions that errorDialog and errorPaths expect.
    QCOMPARE(Application->Title(), QStringLiteral("tst_application"));
}

void TestApplication::errorDialog_data()
{
    QTest::addColumn<QString>("answer");
    // True where the answer lets the run go on; errorDialog expects Terminated() to be the
    // opposite.
    QTest::addColumn<bool>("ok");

    QTest::newRow("Enter: OK is the default") << "Enter" << true;
    QTest::newRow("OK button") << "OK" << true;
    QTest::newRow("Cancel button") << "Cancel" << false;
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("closed") << "close" << false;
}

void TestApplication::errorDialog()
{
    QFETCH(QString, answer);
    QFETCH(bool, ok);
    m_dialogs.reset(); // this test answers the dialog itself
    showForm();
    QMessageBox *seen = nullptr;
    QString copied;
    LoopGuard guard;
    guard.arm();
    // The click below returns only once the dialog has been answered, so whatever inspects and
    // answers it must be queued beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, this, [&] {
        seen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!seen || !waitForActiveWindow(seen))
            return;
        QCOMPARE(seen->windowTitle(), QStringLiteral("tst_application"));
        QCOMPARE(seen->icon(), QMessageBox::Critical);
        QCOMPARE(seen->text(), QStringLiteral("Boom.\n\nPress OK to ignore and risk data "
                                              "corruption.\nPress Cancel to kill the program."));
        // A screen reader reads the labels of an alert that cannot take the
        // focus: the text is one of them.
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(seen);
        QVERIFY(alert);
        QAccessibleInterface *label = nullptr;
        // The name must equal the complete text, so a label that holds only a part of it, or the
        // caption of a button, does not count.
        for (int i = 0; i < alert->childCount(); ++i) {
            QAccessibleInterface *child = alert->child(i);
            if (child && child->role() == QAccessible::StaticText &&
                child->text(QAccessible::Name) == seen->text())
                label = child;
        }
        QVERIFY(label);
        QVERIFY(!label->state().focusable);
        QCOMPARE(seen->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(seen->defaultButton(), seen->button(QMessageBox::Ok));
        // Copies while the box is still open; the answer that closes it comes afterwards.
        QTest::keyClick(seen, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        // Captures box and answer by value, so the callback does not depend on this lambda still
        // running.
        new FramesAnswered([seen, answer] { answerDialog(seen, answer); }, seen);
    });
    TTestForm::failWith = QStringLiteral("Boom");
    QTest::mouseClick(m_form->bgo, Qt::LeftButton);
    // Still null if the timer found no message box, in which case none of the checks inside the
    // lambda ran.
    QVERIFY(seen);
    QCOMPARE(Application->Terminated(), !ok);
    // Ctrl+C copies caption and text as a Windows message box does, lines
    // ended with CR LF.
    QCOMPARE(copied, QStringLiteral("---------------------------\r\n"
                                    "tst_application\r\n"
                                    "---------------------------\r\n"
                                    "Boom.\r\n\r\n"
                                    "Press OK to ignore and risk data corruption.\r\n"
                                    "Press Cancel to kill the program.\r\n"
                                    "---------------------------\r\n"
                                    "OK   Cancel   \r\n"
                                    "---------------------------\r\n"));
}

void TestApplication::errorPaths_data()
{
    // Chooses the handler that throws: FormCreate if true, bgoClick if false.
    QTest::addColumn<bool>("inCreation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ok");

    QTest::newRow("handler error, OK") << false << "Boom" << true;
    QTest::newRow("handler error, Cancel") << false << "Boom" << false;
    QTest::newRow("creation error, OK") << true << "Kein Speicher" << true;
    QTest::newRow("creation error, Cancel") << true << "Kein Speicher" << false;
}

void TestApplication::errorPaths()
{
    QFETCH(bool, inCreation);
    QFETCH(QString, message);
    QFETCH(bool, ok);
    m_dialogs->answer = ok ? ErrorDialogs::Ok : ErrorDialogs::Cancel;
    // For a creation error the message must be armed before CreateForm, for a click error after
    // showForm(), since the first handler to run takes it.
    if (inCreation) {
        TTestForm::failWith = message;
        Application->CreateForm(m_form);
    } else {
        showForm();
        TTestForm::failWith = message;
        QTest::mouseClick(m_form->bgo, Qt::LeftButton);
    }

    QCOMPARE(m_dialogs->captions, QStringList{QStringLiteral("tst_application")});
    QCOMPARE(m_dialogs->texts, QStringList{errorDialogText(message)});

    if (!ok) {
        // Cancel ends the run with 217; the window is hidden, or was never
        // shown.
        QVERIFY(Application->Terminated());
        QCOMPARE(Application->ExitCode(), ExitCodeAfterError);
        QVERIFY(!m_form || !m_form->isVisible());
        // Running after the end must only hand back the exit code: the window stays hidden and no
        // second dialog appears.
        QCOMPARE(Application->Run(), ExitCodeAfterError);
        QVERIFY(!m_form || !m_form->isVisible());
        QCOMPARE(m_dialogs->texts.size(), 1);
        return;
    }

    // OK: the handler's work up to the error stays, the rest was never done,
    // and the run goes on.
    QVERIFY(m_form);
    QCOMPARE(Application->MainForm(), m_form);
    // Both handlers write one cell, throw, and would then write another. FormCreate leaves
    // "before" in (0, 0) and nothing in (1, 0); bgoClick raises clicks to 1, leaves "1" in (1, 1)
    // and nothing in (2, 1).
    if (inCreation) {
        QCOMPARE(m_form->tgrid->Cells(0, 0), QStringLiteral("before"));
        QCOMPARE(m_form->tgrid->Cells(1, 0), QString());
        QCOMPARE(TTestForm::clicks, 0);
    } else {
        QCOMPARE(m_form->tgrid->Cells(1, 1), QStringLiteral("1"));
        QCOMPARE(m_form->tgrid->Cells(2, 1), QString());
    }
    QVERIFY(!Application->Terminated());
    QCOMPARE(Application->ExitCode(), 0);

    // The next click is handled normally, and closing the window ends the
    // run as ever, with 0.
    const QString next = inCreation ? QStringLiteral("1") : QStringLiteral("2");
    bool shownWhenRunning = false;
    // After a creation error nothing in this test has called show(), so a visible window here
    // proves that the run itself showed it.
    const int exitCode = runGuarded([this, &shownWhenRunning] {
        shownWhenRunning = m_form->isVisible();
        QTest::mouseClick(m_form->bgo, Qt::LeftButton);
        m_form->close();
    });
    QVERIFY(shownWhenRunning);
    // The failed click had already been counted, so this one writes 2 after a handler error, but 1
    // after a creation error. Both cells agree because failWith was cleared when it was thrown.
    QCOMPARE(m_form->tgrid->Cells(1, 1), next);
    QCOMPARE(m_form->tgrid->Cells(2, 1), next);
    QCOMPARE(m_dialogs->texts.size(), 1);
    QCOMPARE(exitCode, 0);
}

void TestApplication::errorWhileDialogIsShown()
{
    showForm();
    m_dialogs->answer = ErrorDialogs::FailWhileShown;
    int failures = 0;
    bool windowsShown = false;
    Application->OnRunFailed = [&] {
        ++failures;
        // Sampled inside the callback, as the state after the click would not tell what was on
        // screen when the run failed.
        windowsShown = m_form->isVisible() && QApplication::activeModalWidget();
    };
    TTestForm::failWith = QStringLiteral("Boom");
    QTest::mouseClick(m_form->bgo, Qt::LeftButton);
    QVERIFY(Application->Terminated());
    QCOMPARE(Application->ExitCode(), ExitCodeAfterError);
    // The run failed once, with the window and the dialog still shown.
    QCOMPARE(failures, 1);
    QVERIFY(windowsShown);
}

void TestApplication::runFailedBeforeAnyWindowGoes_data()
{
    QTest::addColumn<bool>("inCreation");
    QTest::addColumn<QString>("answer");
    // For example, "handler error, OK" gives false, while "no description, OK" gives true.
    QTest::addColumn<bool>("fails");

    for (const bool inCreation : {false, true}) {
        for (const char *answer : {"Enter", "OK", "Cancel", "Esc", "close"}) {
            const bool ok = qstrcmp(answer, "Enter") == 0 || qstrcmp(answer, "OK") == 0;
            // A window that could not be built ends the run whatever the
            // answer.
            QTest::addRow("%s, %s", inCreation ? "no description" : "handler error", answer)
                << inCreation << QString::fromLatin1(answer) << (inCreation || !ok);
        }
    }
}

void TestApplication::runFailedBeforeAnyWindowGoes()
{
    QFETCH(bool, inCreation);
    QFETCH(QString, answer);
    QFETCH(bool, fails);
    m_dialogs.reset(); // this test answers the dialog itself
    // Without a description m_form stays null, so formShown stays false; hence the comparison with
    // !inCreation at the end.
    if (!inCreation)
        showForm();
    int failures = 0;
    bool dialogShown = false;
    bool formShown = false;
    Application->OnRunFailed = [&] {
        ++failures;
        const auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        dialogShown = box && box->isVisible();
        formShown = m_form && m_form->isVisible();
    };
    LoopGuard guard;
    guard.arm();
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !waitForActiveWindow(box))
            return;
        new FramesAnswered([box, answer] { answerDialog(box, answer); }, box);
    });
    if (inCreation) {
        TNoDescription *form = nullptr;
        Application->CreateForm(form);
    } else {
        TTestForm::failWith = QStringLiteral("Boom");
        QTest::mouseClick(m_form->bgo, Qt::LeftButton);
    }

    QCOMPARE(Application->Terminated(), fails);
    // Counts the calls, so a run reported as failed twice is caught as well as one not reported.
    QCOMPARE(failures, fails ? 1 : 0);
    if (fails) {
        // At the answer, before Qt hides the dialog, and before the run
        // hides the window.
        QVERIFY(dialogShown);
        QCOMPARE(formShown, !inCreation);
    }
}

void TestApplication::missingDescription_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestApplication::missingDescription()
{
    QFETCH(bool, answer);
    m_dialogs->answer = answer ? ErrorDialogs::Ok : ErrorDialogs::Cancel;
    // Any value: a failed creation must leave the variable empty.
    TNoDescription *form = reinterpret_cast<TNoDescription *>(quintptr(1));
    Application->CreateForm(form);

    QCOMPARE(form, nullptr);
    QCOMPARE(Application->MainForm(), nullptr);
    // The message already ends with a full stop, so the dialog adds none.
    QCOMPARE(
        m_dialogs->texts,
        QStringList{errorDialogText(QStringLiteral(
            "Form resource TNoDescription not found. For resourceless forms CreateNew "
            "constructor must be used. See the global variable RequireDerivedFormResource."))});
    // Whatever the answer, the program ends without showing a window.
    QCOMPARE(Application->Run(), ExitCodeAfterError);
}

void TestApplication::closingEndsRunWithZero()
{
    // The window is deliberately not shown here: Run has to do that, and shownWhenRunning records
    // it before the close.
    Application->CreateForm(m_form);
    bool shownWhenRunning = false;
    const int exitCode = runGuarded([this, &shownWhenRunning] {
        shownWhenRunning = m_form->isVisible();
        m_form->close(); // the close box
    });
    QCOMPARE(exitCode, 0);
    QVERIFY(shownWhenRunning);
    QVERIFY(m_dialogs->texts.isEmpty());
}

// sendEvent delivers at once, so the dialog has been recorded when it returns. No window is
// involved, and the run must go on.
void TestApplication::strayExceptionIsReported()
{
    FaultyObject faulty;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&faulty, &event);
    QCOMPARE(m_dialogs->texts, QStringList{errorDialogText("event failed")});
    QVERIFY(!Application->Terminated());
}

// This macro creates no application object, which leaves each test function free to have its own
// for the span between init() and cleanup().
QTEST_APPLESS_MAIN(TestApplication)
#include "tst_application.moc"
