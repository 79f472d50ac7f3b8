// The application object's start, error dialog, error paths and end of the
// run; each test function runs the program afresh.
#include "programrun.h"
#include "testforms.h"

#include <QAccessible>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Answers the error dialog in place of the user and records what it showed.
struct PromptRecorder
{
    QStringList captions;
    QStringList texts;
    bool answer = true;
    bool throws = false;

    void install()
    {
        Application->Exceptions().setPrompt([this](const QString &caption, const QString &text) {
            captions << caption;
            texts << text;
            if (throws)
                throw std::runtime_error("dialog failed");
            return answer;
        });
    }
};

// Delivers an event that its receiver cannot handle.
class FaultyObject : public QObject
{
protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("event failed");
        return QObject::event(event);
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // First: Qt applies -qwindowgeometry to the first window that a process
    // shows, and to no later one, so that only here would honouring it show.
    void commandLineIsIgnored();
    void exceptionText_data();
    void exceptionText();
    void titleIsExecutableName();
    void errorDialog_data();
    void errorDialog();

    void errorPaths_data();
    void errorPaths();
    void errorWhileDialogIsShown();
    void missingDescription_data();
    void missingDescription();
    void closingEndsRunWithZero();
    void strayExceptionIsReported();

private:
    std::unique_ptr<ProgramRun> m_run;
    PromptRecorder m_prompt;
    TTestForm *m_form = nullptr;
};

void TestApplication::init()
{
    m_run = std::make_unique<ProgramRun>();
    TTestForm::failWith.clear();
    TTestForm::clicks = 0;
    m_prompt = PromptRecorder();
    m_prompt.install();
    m_form = nullptr;
}

void TestApplication::cleanup()
{
    m_run.reset();
}

void TestApplication::exceptionText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    const QString tail = QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                                        "Press Cancel to kill the program.");
    QTest::newRow("full stop added") << "Boom"
                                     << "Boom." + tail;
    QTest::newRow("full stop kept") << "Boom."
                                    << "Boom." + tail;
    QTest::newRow("grid message") << "Index Out of range Cell[Col=6 Row=0]"
                                  << "Index Out of range Cell[Col=6 Row=0]." + tail;
    QTest::newRow("umlauts") << "Fächer fehlen"
                             << "Fächer fehlen." + tail;
    QTest::newRow("empty message") << ""
                                   << "." + tail;
}

void TestApplication::exceptionText()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(ExceptionReporter::exceptionText(message), expected);
}

void TestApplication::titleIsExecutableName()
{
    QCOMPARE(Application->Title(), QStringLiteral("tst_application"));
}

void TestApplication::errorDialog_data()
{
    QTest::addColumn<QString>("answer");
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
    const QString text = ExceptionReporter::exceptionText(QStringLiteral("Boom"));
    QMessageBox *seen = nullptr;
    QString copied;
    LoopGuard guard;
    guard.arm();
    QTimer::singleShot(0, this, [&] {
        seen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!seen || !waitForActiveWindow(seen))
            return;
        QCOMPARE(seen->windowTitle(), QStringLiteral("stundenplan-test"));
        QCOMPARE(seen->icon(), QMessageBox::Critical);
        QCOMPARE(seen->text(), QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        // A screen reader reads the labels of an alert that cannot take the
        // focus: the text is one of them.
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(seen);
        QVERIFY(alert);
        QAccessibleInterface *label = nullptr;
        for (int i = 0; i < alert->childCount(); ++i) {
            QAccessibleInterface *child = alert->child(i);
            if (child && child->role() == QAccessible::StaticText &&
                child->text(QAccessible::Name) ==
                    QStringLiteral("Boom.\n\nPress OK to ignore and risk data corruption.\n"
                                   "Press Cancel to kill the program."))
                label = child;
        }
        QVERIFY(label);
        QVERIFY(!label->state().focusable);
        QCOMPARE(seen->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(seen->defaultButton(), seen->button(QMessageBox::Ok));
        QTest::keyClick(seen, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        if (answer == QLatin1String("Enter"))
            QTest::keyClick(seen, Qt::Key_Return);
        else if (answer == QLatin1String("OK"))
            seen->button(QMessageBox::Ok)->click();
        else if (answer == QLatin1String("Cancel"))
            seen->button(QMessageBox::Cancel)->click();
        else if (answer == QLatin1String("Esc"))
            QTest::keyClick(seen, Qt::Key_Escape);
        else
            seen->close();
    });
    QCOMPARE(ExceptionReporter::showErrorDialog(QStringLiteral("stundenplan-test"), text), ok);
    QVERIFY(seen);
    QVERIFY2(copied.contains(QStringLiteral("stundenplan-test\r\n")), qPrintable(copied));
    QVERIFY2(copied.contains(text), qPrintable(copied));
}

void TestApplication::errorPaths_data()
{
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
    m_prompt.answer = ok;
    if (inCreation) {
        TTestForm::failWith = message;
        Application->CreateForm(m_form);
    } else {
        Application->CreateForm(m_form);
        QVERIFY(m_form);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        TTestForm::failWith = message;
        QTest::mouseClick(m_form->bgo, Qt::LeftButton);
    }

    QCOMPARE(m_prompt.captions, QStringList{QStringLiteral("tst_application")});
    QCOMPARE(m_prompt.texts, QStringList{ExceptionReporter::exceptionText(message)});

    if (!ok) {
        // Cancel ends the run with 217; the window is hidden, or was never
        // shown.
        QVERIFY(Application->Terminated());
        QCOMPARE(Application->ExitCode(), ExitCodeAfterError);
        QVERIFY(!m_form || !m_form->isVisible());
        QCOMPARE(Application->Run(), ExitCodeAfterError);
        QVERIFY(!m_form || !m_form->isVisible());
        QCOMPARE(m_prompt.texts.size(), 1);
        return;
    }

    // OK: the handler's work up to the error stays, the rest was never done,
    // and the run goes on.
    QVERIFY(m_form);
    QCOMPARE(Application->MainForm(), m_form);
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
    const int exitCode = runGuarded([this, &shownWhenRunning] {
        shownWhenRunning = m_form->isVisible();
        QTest::mouseClick(m_form->bgo, Qt::LeftButton);
        m_form->close();
    });
    QVERIFY(shownWhenRunning);
    QCOMPARE(m_form->tgrid->Cells(1, 1), next);
    QCOMPARE(m_form->tgrid->Cells(2, 1), next);
    QCOMPARE(m_prompt.texts.size(), 1);
    QCOMPARE(exitCode, 0);
}

void TestApplication::errorWhileDialogIsShown()
{
    Application->CreateForm(m_form);
    m_prompt.throws = true;
    TTestForm::failWith = QStringLiteral("Boom");
    QTest::mouseClick(m_form->bgo, Qt::LeftButton);
    QVERIFY(Application->Terminated());
    QCOMPARE(Application->ExitCode(), ExitCodeAfterError);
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
    m_prompt.answer = answer;
    // Any value: a failed creation must leave the variable empty.
    TNoDescription *form = reinterpret_cast<TNoDescription *>(quintptr(1));
    Application->CreateForm(form);

    QCOMPARE(form, nullptr);
    QCOMPARE(Application->MainForm(), nullptr);
    QCOMPARE(
        m_prompt.texts,
        QStringList{ExceptionReporter::exceptionText(QStringLiteral(
            "Form resource TNoDescription not found. For resourceless forms CreateNew "
            "constructor must be used. See the global variable RequireDerivedFormResource."))});
    // Whatever the answer, the program ends without showing a window.
    QCOMPARE(Application->Run(), ExitCodeAfterError);
}

void TestApplication::closingEndsRunWithZero()
{
    Application->CreateForm(m_form);
    bool shownWhenRunning = false;
    const int exitCode = runGuarded([this, &shownWhenRunning] {
        shownWhenRunning = m_form->isVisible();
        m_form->close(); // the close box
    });
    QCOMPARE(exitCode, 0);
    QVERIFY(shownWhenRunning);
    QVERIFY(m_prompt.texts.isEmpty());
}

void TestApplication::strayExceptionIsReported()
{
    FaultyObject faulty;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&faulty, &event);
    QCOMPARE(m_prompt.texts, QStringList{ExceptionReporter::exceptionText("event failed")});
    QVERIFY(!Application->Terminated());
}

void TestApplication::commandLineIsIgnored()
{
    // Qt's own options change nothing: the program takes no options.
    m_run.reset();
    m_run = std::make_unique<ProgramRun>(
        QStringList{"-reverse", "-qwindowgeometry", "250x150+100+90", "-qwindowtitle", "Foo",
                    "-platform", "minimal", "--help", "datei.txt"});
    QCOMPARE(QCoreApplication::arguments(), QStringList{"stundenplan"});
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QVERIFY(QGuiApplication::platformName() != QLatin1String("minimal"));
    Application->CreateForm(m_form);
    QVERIFY(m_form);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // The stored size and place (300 x 200 at 40, 30), not the ones asked for.
    QCOMPARE(m_form->size(), QSize(300, 200));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Test"));
    QCOMPARE(m_form->layoutDirection(), Qt::LeftToRight);
    if (compositorPlacesWindows())
        QSKIP("Wayland's compositor places the window and does not tell it where: the stored "
              "place cannot be told from the one -qwindowgeometry asks for");
    QCOMPARE(m_form->geometry().topLeft(), QPoint(40, 30));
}

QTEST_APPLESS_MAIN(TestApplication)
#include "tst_application.moc"
