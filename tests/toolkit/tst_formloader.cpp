/*
 * Checks how FormLoader turns a stored description into a window: it looks the description up by
 * class name, creates the controls, fills the fields of the same name, binds the handlers and runs
 * the creation handler. The helper build() does this with a shared reporter, while one test passes
 * its own to see where a handler's error ends up. Faults in a description, or its absence, come
 * back as exceptions from the build. The form classes record what happened in static members,
 * which init() resets before each test.
 */
#include "base/exceptions.h"
#include "errordialogs.h"
#include "testforms.h"
#include "testmain.h"
#include "toolkit/exceptionreporter.h"
#include "toolkit/formloader.h"

namespace {

using FormFactory = TForm *(*)();

// Gives each form class a factory of the same type, so that a data row can carry it. The caller
// owns the new form.
template <typename T> TForm *create()
{
    return new T;
}

// Builds form as the application builds its windows, its handlers' errors
// reported under the caption "loader".
void build(TForm &form)
{
    // Static because clicks come after build() has returned, when their errors still need the
    // reporter; the loader itself is a temporary. The empty function means that ending the run has
    // no effect here.
    static ExceptionReporter exceptions(QStringLiteral("loader"), [] {});
    FormLoader(exceptions).build(&form);
}

} // namespace

// Lets the function pointer be stored in a test data column.
Q_DECLARE_METATYPE(FormFactory)

class TestFormLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void buildsWindowAndControls();
    void bindsClickToHandlerByName();
    void handlersErrorsGoToTheLoadersReporter();
    void findDescription_data();
    void findDescription();
    void missingDescription_data();
    void missingDescription();
    void readErrors_data();
    void readErrors();
};

void TestFormLoader::init()
{
    TTestForm::failWith.reset();
    TTestForm::creations = 0;
    TTestForm::clicks = 0;
    TTestForm::lastSender = nullptr;
    // missingDescription() clears this global switch. Left at false, it would let later tests
    // build a window without a description.
    RequireDerivedFormResource = true;
}

void TestFormLoader::buildsWindowAndControls()
{
    TTestForm form;
    build(form);
    QCOMPARE(form.objectName(), QStringLiteral("ftest"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Test"));
    QCOMPARE(form.geometry(), QRect(40, 30, 300, 200));
    QVERIFY(form.bgo && form.tgrid);
    QCOMPARE(form.bgo->text(), QStringLiteral("Los"));
    QCOMPARE(form.tgrid->ColCount(), 3);
    QCOMPARE(form.tgrid->RowCount(), 2);
    QCOMPARE(form.tgrid->ScrollBars(), TStringGrid::ssNone);
    // A control without a field of its name is built all the same.
    QVERIFY(form.findChild<QLabel *>(QStringLiteral("lfree")));

    // The creation handler ran once, after every control was bound and
    // before the window was shown.
    QCOMPARE(TTestForm::creations, 1);
    // The creation handler gets the window itself as its sender, while a click passes the button.
    QCOMPARE(TTestForm::lastSender, &form);
    QVERIFY(TTestForm::controlsAtCreate);
    QVERIFY(!TTestForm::visibleAtCreate);
    // The last cell that FormCreate writes, so the handler ran to its end.
    QCOMPARE(form.tgrid->Cells(1, 0), QStringLiteral("after"));
}

void TestFormLoader::bindsClickToHandlerByName()
{
    TTestForm form;
    build(form);
    QTest::mouseClick(form.bgo, Qt::LeftButton);
    QTest::mouseClick(form.bgo, Qt::LeftButton);
    QCOMPARE(TTestForm::clicks, 2);
    QCOMPARE(TTestForm::lastSender, form.bgo);
    // Column 2 is written last, so "2" shows that the second click was handled completely, and two
    // clicks in all show that the handler is bound just once.
    QCOMPARE(form.tgrid->Cells(2, 1), QStringLiteral("2"));
}

void TestFormLoader::handlersErrorsGoToTheLoadersReporter()
{
    TTestForm form;
    bool ended = false;
    // The function runs when the user cancels, and its caption differs from the one in build(), so
    // a report to the wrong reporter would show.
    ExceptionReporter exceptions(QStringLiteral("this loader's"), [&ended] { ended = true; });
    FormLoader loader(exceptions);
    loader.loadForm(&form);
    ErrorDialogs dialogs;
    dialogs.answer = ErrorDialogs::Cancel;
    // Set after loading, so that only the click can take the failure.
    TTestForm::failWith = QStringLiteral("Boom");
    QTest::mouseClick(form.bgo, Qt::LeftButton);
    // The click is counted before the throw, so it shows that the handler was entered.
    QCOMPARE(TTestForm::clicks, 1);
    QCOMPARE(TTestForm::lastSender, form.bgo);
    QCOMPARE(dialogs.captions, QStringList{QStringLiteral("this loader's")});
    QCOMPARE(dialogs.texts, QStringList{errorDialogText(QStringLiteral("Boom"))});
    QVERIFY(ended);
}

void TestFormLoader::findDescription_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("path");

    // The lookup ignores case but returns the path as stored: both spellings of TMixedCase lead to
    // TmIxEdCaSe.ui.
    QTest::newRow("same case") << "TTestForm"
                               << ":/forms/ttestform.ui";
    QTest::newRow("file name in mixed case") << "TMixedCase"
                                             << ":/forms/TmIxEdCaSe.ui";
    QTest::newRow("class name in capitals") << "TMIXEDCASE"
                                            << ":/forms/TmIxEdCaSe.ui";
    QTest::newRow("none stored") << "TNoDescription"
                                 << "";
    // The whole name must match: "TTest" must not find ttestform.ui.
    QTest::newRow("prefix of a stored name") << "TTest"
                                             << "";
}

void TestFormLoader::findDescription()
{
    QFETCH(QString, className);
    QFETCH(QString, path);
    QCOMPARE(FormLoader::findDescription(className), path);
}

void TestFormLoader::missingDescription_data()
{
    QTest::addColumn<bool>("required");
    QTest::newRow("required") << true;
    QTest::newRow("not required") << false;
}

void TestFormLoader::missingDescription()
{
    QFETCH(bool, required);
    RequireDerivedFormResource = required;
    TNoDescription form;
    if (!required) {
        build(form); // an empty window
        QVERIFY(form.findChildren<QWidget *>().isEmpty());
        return;
    }
    // The loader throws to its caller and shows no dialog; turning the error into one is left to
    // the application's CreateForm().
    try {
        build(form);
        QFAIL("a window without description was built");
    } catch (const EResNotFound &e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("Form resource TNoDescription not found. For resourceless forms "
                                "CreateNew constructor must be used. See the global variable "
                                "RequireDerivedFormResource."));
    }
}

void TestFormLoader::readErrors_data()
{
    QTest::addColumn<FormFactory>("create");
    QTest::addColumn<QString>("message");

    // Each row pairs a form class whose description does not fit it with the exact message, which
    // names the class and the handler or field at fault.
    QTest::newRow("handler missing")
        << FormFactory(create<TBadHandler>) << "Method NoSuchHandler not found in TBadHandler";
    QTest::newRow("field of another type")
        << FormFactory(create<TBadField>) << "Field TBadField.bgo does not fit a QLabel";
}

void TestFormLoader::readErrors()
{
    QFETCH(FormFactory, create);
    QFETCH(QString, message);
    // Owns the form, so it is freed when the build throws. The fetched variable create hides the
    // template of that name.
    const std::unique_ptr<TForm> form(create());
    try {
        build(*form);
        QFAIL("a faulty description was accepted");
    } catch (const EReadError &e) {
        QCOMPARE(e.Message(), message);
    }
}

STUNDENPLAN_TEST_MAIN(TestFormLoader)
#include "tst_formloader.moc"
