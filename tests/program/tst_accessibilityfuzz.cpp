// Talks to the window over the accessibility bus (AT-SPI over D-Bus) as any
// program on the desktop can: a client with a connection of its own walks
// every object that the window exports and sends random requests to them,
// valid ones and wrong ones: every member and property of every interface an
// object offers, as Qt describes it and as the protocol has it, members of
// interfaces it does not offer, arguments of the wrong type or number,
// indexes below zero and far past the end, empty and overlong strings.
// Random user input between the requests changes the grids. After every
// request the window must have answered, in time, and its state must be one
// the program allows; a screen reader must still read every text of both
// grids with its role. The same runs against Qt 6.4 and Qt 6.8, whose
// bridges serve different members; requestsQtMishandled expects of each
// what it answers right. A last test listens to the focus events as a
// screen reader does and checks that after each key they name the grid's
// current cell.
//
// Needs a session bus with the accessibility bus and accessibility switched
// on, and an X display: tests/support/a11ysuite.sh provides them. The requests
// come from a seed that the test prints; set STUNDENPLAN_A11Y_SEED to replay
// a run and STUNDENPLAN_A11Y_REQUESTS to change its length. Each request is
// written to the file named by STUNDENPLAN_A11Y_LOG before it is sent, so
// that a crash leaves the request that caused it behind.
//
// With the bridge on, a command must cost what it costs without: one paint
// of the grid it writes, and one accessibility event for all its cells; and
// a name change for each cell whose name a client has read and may keep.
#include "atspiclient.h"
#include "atspiguard/faults.h"
#include "paintcounter.h"
#include "programrun.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QEventLoop>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <climits>
#include <random>

namespace {

// What a screen reader must read from a grid's children, row by row: the
// cell's text (nothing for blanks) and its role; an empty corner is a cell.
QStringList expectedCells(const TStringGrid *grid)
{
    QStringList cells;
    for (int row = 0; row < grid->RowCount(); ++row) {
        for (int col = 0; col < grid->ColCount(); ++col) {
            const QString text = grid->Cells(col, row).trimmed();
            const bool header = (col == 0 || row == 0) && !(col == 0 && row == 0 && text.isEmpty());
            cells << text + QLatin1Char('|') +
                         (!header    ? QStringLiteral("cell")
                          : col == 0 ? QStringLiteral("row header")
                                     : QStringLiteral("column header"));
        }
    }
    return cells;
}

// One of the things a user does that changes the grids or moves around in
// them; never the close button.
void userAction(int action, std::mt19937 &random)
{
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    TStringGrid *grid = pick(2) ? fstundenplan->tstundenplan : fstundenplan->tstatistik;
    switch (action) {
    case 0:
        QTest::mouseClick(fstundenplan->bstundenplan, Qt::LeftButton);
        break;
    case 1:
        QTest::mouseClick(fstundenplan->bstundenplan_leeren, Qt::LeftButton);
        break;
    case 2:
        QTest::mouseClick(fstundenplan->bstatistik_leeren, Qt::LeftButton);
        break;
    case 3:
        QTest::mouseClick(fstundenplan->bstatistik, Qt::LeftButton);
        break;
    case 4:
    case 5:
    case 6: {
        static const QList<Qt::Key> keys{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                                         Qt::Key_Down, Qt::Key_Home,  Qt::Key_End};
        QTest::keyClick(grid, keys.at(pick(keys.size())),
                        pick(2) ? Qt::ShiftModifier : Qt::NoModifier);
        break;
    }
    case 7:
    case 8: {
        const QSize size = grid->viewport()->size();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton,
                          pick(3) ? Qt::NoModifier : Qt::ShiftModifier,
                          QPoint(pick(qMax(1, size.width())), pick(qMax(1, size.height()))));
        break;
    }
    default:
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    }
}

} // namespace

class TestAccessibilityFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandsWithAccessibilityOn_data();
    void commandsWithAccessibilityOn();
    void outsideClient();
    void requestsQtMishandled_data();
    void requestsQtMishandled();
    void focusEventsNameTheCurrentCell_data();
    void focusEventsNameTheCurrentCell();

private:
    QString accessibilityBus();

    std::unique_ptr<ProgramRun> m_run;
};

// STUNDENPLAN_ATSPI_OUT_OF_FORCE names rows of the guard's fault table (their
// guards' names, commas between), to be taken out of force for this run: so
// the fuzzing shows whether the running Qt still has those faults
// (src/atspiguard/README.md, when a new Qt comes).
void TestAccessibilityFuzz::initTestCase()
{
    const QStringList names = qEnvironmentVariable("STUNDENPLAN_ATSPI_OUT_OF_FORCE")
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        QVERIFY2(AtSpi::takeOutOfForce(name.trimmed().toStdString()),
                 qPrintable(QStringLiteral("no row of the fault table is named %1").arg(name)));
        qInfo("[figures] accessibility: the guard %s out of force for this run", qPrintable(name));
    }
}

void TestAccessibilityFuzz::init()
{
    // Qt's bridge notes each request that it declines (Qt 6.8 in thousands
    // during a run), and QtTest stops printing after 2,000 messages, the
    // figures with them.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.atspi.warning=false"));
    qDBusRegisterMetaType<ObjectRef>();
    qDBusRegisterMetaType<DeviceEvent>();
    m_run = std::make_unique<ProgramRun>();
    Application->CreateForm(fstundenplan);
    QVERIFY(fstundenplan);
    fstundenplan->show();
    QVERIFY(QTest::qWaitForWindowExposed(fstundenplan));
}

void TestAccessibilityFuzz::cleanup()
{
    m_run.reset();
}

QString TestAccessibilityFuzz::accessibilityBus()
{
    const QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
        return {};
    return address.arguments().at(0).toString();
}

namespace {

// The accessibility events Qt sends about one widget, and the name changes
// of its cells, counted where Qt hands them to the bridge.
QObject *CountedObject = nullptr;
int CountedEvents = 0;
int CountedNameChanges = 0;

void countEvent(QAccessibleEvent *event)
{
    if (event->object() == CountedObject) {
        ++CountedEvents;
    } else if (event->type() == QAccessible::NameChanged) {
        const QAccessibleInterface *cell = event->accessibleInterface();
        if (cell && cell->parent() && cell->parent()->object() == CountedObject)
            ++CountedNameChanges;
    }
}

} // namespace

void TestAccessibilityFuzz::commandsWithAccessibilityOn_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("paints");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("names");

    // A client keeps the names it has read: each of the 40 lessons that it
    // has read and that a command writes is told to it as a name change.
    QTest::newRow("generate") << ""
                              << "bstundenplan"
                              << "tstundenplan" << true << 1 << 1 << 40;
    QTest::newRow("generate again") << "bstundenplan"
                                    << "bstundenplan"
                                    << "tstundenplan" << true << 1 << 1 << 40;
    QTest::newRow("clear") << "bstundenplan"
                           << "bstundenplan_leeren"
                           << "tstundenplan" << true << 1 << 1 << 40;
    QTest::newRow("generate, nothing read") << ""
                                            << "bstundenplan"
                                            << "tstundenplan" << false << 1 << 1 << 0;
    QTest::newRow("statistics clear") << ""
                                      << "bstatistik_leeren"
                                      << "tstatistik" << true << 0 << 0 << 0;
}

void TestAccessibilityFuzz::commandsWithAccessibilityOn()
{
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(QString, grid);
    QFETCH(bool, read);
    QFETCH(int, paints);
    QFETCH(int, events);
    QFETCH(int, names);
    // The bridge comes on once the event loop has run.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    if (!before.isEmpty())
        fstundenplan->findChild<QAbstractButton *>(before)->click();
    auto *written = fstundenplan->findChild<TStringGrid *>(grid);
    // A screen reader has read the grid, so that its cells have interfaces
    // that events could be sent for.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(written);
    for (int i = 0; read && i < table->childCount(); ++i)
        QVERIFY(table->child(i)->isValid());

    PaintCounter painted;
    // Every paint from showing the window and from before, the title's
    // marking the end.
    QVERIFY(paintsDone(fstundenplan->lthema));
    written->viewport()->installEventFilter(&painted);
    CountedObject = written;
    CountedEvents = 0;
    CountedNameChanges = 0;
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(countEvent);
    fstundenplan->findChild<QAbstractButton *>(command)->click();
    const bool done = paintsDone(fstundenplan->lthema);
    QAccessible::installUpdateHandler(previous);
    CountedObject = nullptr;
    QVERIFY(done);
    QCOMPARE(painted.paints, paints);
    QCOMPARE(CountedEvents, events);
    QCOMPARE(CountedNameChanges, names);
}

void TestAccessibilityFuzz::outsideClient()
{
    const QString address = accessibilityBus();
    QVERIFY2(!address.isEmpty(), "no accessibility bus");

    const quint32 seed = seedFromEnvironment("STUNDENPLAN_A11Y_SEED");
    const int wanted = countFromEnvironment("STUNDENPLAN_A11Y_REQUESTS", 25000);
    qInfo("[figures] accessibility: seed %u (replay with STUNDENPLAN_A11Y_SEED=%u)", seed, seed);

    const WindowInvariants invariants;
    std::mt19937 userRandom(seed);
    Client client(seed, wanted, address, fstundenplan);
    client.afterRequest = [&](int action) {
        if (action >= 0)
            userAction(action, userRandom);
        return invariants.check();
    };
    client.expectedGrids = [] {
        return QList<QStringList>{expectedCells(fstundenplan->tstundenplan),
                                  expectedCells(fstundenplan->tstatistik)};
    };
    QEventLoop loop;
    connect(&client, &QThread::finished, &loop, &QEventLoop::quit);
    client.start();
    loop.exec();
    client.wait();

    QVERIFY2(client.failure.isEmpty(),
             qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(client.failure)));
    QVERIFY2(client.requests >= wanted, qPrintable(QStringLiteral("seed %1: %2 requests of %3")
                                                       .arg(seed)
                                                       .arg(client.requests)
                                                       .arg(wanted)));
    const QString invariant = invariants.check();
    QVERIFY2(invariant.isEmpty(),
             qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(invariant)));
    qInfo("[figures] accessibility: %d requests to %d objects (%d of them every member and "
          "property once, %d answered with an error), %d user actions between them, %d reading "
          "passes over both grids; 0 crashes, 0 hangs",
          client.requests, int(client.targets.size()), client.swept, client.errors,
          client.userActions, client.readingPasses);
}

// The object path of a widget's accessible object, or of one of its children.
QString pathOf(QWidget *widget, int child = -1)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (child >= 0)
        iface = iface->child(child);
    return QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(iface));
}

// How a request must be answered.
enum class Answer {
    Reply,            // with a reply
    Error,            // with a D-Bus error
    ReplyFrom662,     // an error before Qt 6.6.2, which fixed the fault; a reply from it on
    ReplyWhereServed, // a reply where the running Qt describes the member or property
                      // for the object, an error where it does not
};
Q_DECLARE_METATYPE(Answer)

// Requests of each kind that ended the program, or went unanswered, with Qt
// 6.4.2's or 6.8.2's bridge alone, found by the fuzzing above, and requests
// of what Qt 6.8 serves beyond 6.4; each must now be answered, as the
// running Qt answers it where it answers right.
void TestAccessibilityFuzz::requestsQtMishandled_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<Answer>("answer");

    const QString atspi = QStringLiteral("org.a11y.atspi.");
    const QString table = atspi + "Table";
    const QString cell = atspi + "TableCell";
    // Properties.GetAll has one argument; Qt reads a second one.
    QTest::newRow("GetAll") << "button" << Properties << "GetAll" << QVariantList{Accessible}
                            << Answer::Reply;
    QTest::newRow("GetAll, all interfaces")
        << "root" << Properties << "GetAll" << QVariantList{QString()} << Answer::Reply;
    QTest::newRow("GetAll, an interface not offered")
        << "cell" << Properties << "GetAll" << QVariantList{table} << Answer::Error;
    QTest::newRow("GetAll of a cell's TableCell")
        << "cell" << Properties << "GetAll" << QVariantList{cell} << Answer::ReplyWhereServed;
    // Any member of Properties with fewer than two arguments.
    QTest::newRow("Get without arguments")
        << "window" << Properties << "Get" << QVariantList{} << Answer::Error;
    QTest::newRow("Properties, another member")
        << "table" << Properties << "Frobnicate" << QVariantList{-1} << Answer::Error;
    QTest::newRow("Set with two arguments")
        << "root" << Properties << "Set"
        << QVariantList{atspi + "Application", QStringLiteral("Id")} << Answer::Error;
    // Qt calls the member "Get" + name, for a name that names a method too,
    // and "Ge" + "tAccessibleAtPoint" as well.
    QTest::newRow("Get of a method")
        << "table" << Properties << "Get"
        << QVariantList{Accessible, QStringLiteral("ChildAtIndex")} << Answer::Error;
    QTest::newRow("Properties member joined with the name")
        << "button" << Properties << "Ge"
        << QVariantList{atspi + "Component", QStringLiteral("tAccessibleAtPoint")} << Answer::Error;
    // Methods called with fewer arguments than they read.
    QTest::newRow("DoAction without arguments") << "button" << atspi + "Action"
                                                << "DoAction" << QVariantList{} << Answer::Error;
    QTest::newRow("GetChildAtIndex without arguments")
        << "table" << Accessible << "GetChildAtIndex" << QVariantList{} << Answer::Error;
    QTest::newRow("IsSelected with one argument")
        << "table" << table << "IsSelected" << QVariantList{0} << Answer::Error;
    // Table cells that do not exist: Qt dereferenced the null cell.
    QTest::newRow("IsSelected past the end")
        << "table" << table << "IsSelected" << QVariantList{1, 0} << Answer::ReplyFrom662;
    QTest::newRow("GetRowExtentAt, row -1")
        << "table" << table << "GetRowExtentAt" << QVariantList{-1, 0} << Answer::ReplyFrom662;
    QTest::newRow("GetColumnExtentAt far out") << "table" << table << "GetColumnExtentAt"
                                               << QVariantList{0, 1 << 20} << Answer::ReplyFrom662;
    QTest::newRow("GetRowColumnExtentsAtIndex -1")
        << "table" << table << "GetRowColumnExtentsAtIndex" << QVariantList{-1}
        << Answer::ReplyFrom662;
    QTest::newRow("GetRowColumnExtentsAtIndex past the end")
        << "table" << table << "GetRowColumnExtentsAtIndex" << QVariantList{10}
        << Answer::ReplyFrom662;
    // The Table interface of a cell, which has none.
    QTest::newRow("Table of a cell")
        << "cell" << table << "GetNRows" << QVariantList{} << Answer::Error;
    QTest::newRow("Table property of a cell")
        << "cell" << Properties << "Get" << QVariantList{table, QStringLiteral("Caption")}
        << Answer::Error;
    // Children that do not exist.
    QTest::newRow("GetChildAtIndex far out")
        << "table" << Accessible << "GetChildAtIndex" << QVariantList{22 * 1000} << Answer::Reply;
    QTest::newRow("GetColumnDescription past the end")
        << "table" << table << "GetColumnDescription" << QVariantList{54} << Answer::Reply;
    // EditableText of objects that have no text: Qt edits a copy of the
    // object's value with the offsets given, or pads it to the length given.
    QTest::newRow("CutText") << "button" << atspi + "EditableText"
                             << "CutText" << QVariantList{0, INT_MIN} << Answer::Error;
    QTest::newRow("DeleteText") << "cell" << atspi + "EditableText"
                                << "DeleteText" << QVariantList{0, -14226801} << Answer::Error;
    QTest::newRow("InsertText") << "window" << atspi + "EditableText"
                                << "InsertText"
                                << QVariantList{1 << 30, QStringLiteral("x"), INT_MAX - 1}
                                << Answer::Error;
    // Setters called as methods read a third argument.
    QTest::newRow("SetCurrentValue") << "button" << atspi + "Value"
                                     << "SetCurrentValue" << QVariantList{1.0} << Answer::Error;
    QTest::newRow("SetId") << "root" << atspi + "Application"
                           << "SetId" << QVariantList{} << Answer::Error;
    // Qt stores the id but sends no answer.
    QTest::newRow("Set Id") << "root" << Properties << "Set"
                            << QVariantList{atspi + "Application", QStringLiteral("Id"),
                                            QVariant::fromValue(QDBusVariant(7))}
                            << Answer::Reply;
    // What newer bridges serve: the cell's own position, help texts and
    // ids; Selection and TableCell where the object has none.
    QTest::newRow("Position of a cell")
        << "cell" << Properties << "Get" << QVariantList{cell, QStringLiteral("Position")}
        << Answer::ReplyWhereServed;
    QTest::newRow("GetRowColumnSpan of a cell")
        << "cell" << cell << "GetRowColumnSpan" << QVariantList{} << Answer::ReplyWhereServed;
    QTest::newRow("GetRowHeaderCells of a cell")
        << "cell" << cell << "GetRowHeaderCells" << QVariantList{} << Answer::ReplyWhereServed;
    QTest::newRow("Position of a header")
        << "header" << Properties << "Get" << QVariantList{cell, QStringLiteral("Position")}
        << Answer::Error;
    QTest::newRow("Get HelpText") << "cell" << Properties << "Get"
                                  << QVariantList{Accessible, QStringLiteral("HelpText")}
                                  << Answer::ReplyWhereServed;
    QTest::newRow("GetAccessibleId") << "button" << Accessible << "GetAccessibleId"
                                     << QVariantList{} << Answer::ReplyWhereServed;
    QTest::newRow("Get AccessibleId")
        << "button" << Properties << "Get"
        << QVariantList{Accessible, QStringLiteral("AccessibleId")} << Answer::ReplyWhereServed;
    QTest::newRow("SelectChild far out") << "table" << atspi + "Selection"
                                         << "SelectChild" << QVariantList{1 << 30} << Answer::Error;
    QTest::newRow("GetSelectedChild -1") << "table" << atspi + "Selection"
                                         << "GetSelectedChild" << QVariantList{-1} << Answer::Error;
    QTest::newRow("GetStringAtOffset of a button")
        << "button" << atspi + "Text"
        << "GetStringAtOffset" << QVariantList{0, 0u} << Answer::Error;
    // And what a screen reader asks, answered as before.
    QTest::newRow("GetChildren") << "table" << Accessible << "GetChildren" << QVariantList{}
                                 << Answer::Reply;
    QTest::newRow("Get Name") << "cell" << Properties << "Get"
                              << QVariantList{Accessible, QStringLiteral("Name")} << Answer::Reply;
    QTest::newRow("GetColumnHeader")
        << "table" << table << "GetColumnHeader" << QVariantList{3} << Answer::Reply;
}

void TestAccessibilityFuzz::requestsQtMishandled()
{
    QFETCH(QString, object);
    QFETCH(QString, interface);
    QFETCH(QString, member);
    QFETCH(QVariantList, args);
    QFETCH(Answer, answer);

    const QString address = accessibilityBus();
    QVERIFY2(!address.isEmpty(), "no accessibility bus");
    const QMap<QString, QString> paths{
        {"root", RootPath},
        {"window", pathOf(fstundenplan)},
        {"button", pathOf(fstundenplan->bstatistik)},
        {"table", pathOf(fstundenplan->tstatistik)},
        {"cell", pathOf(fstundenplan->tstatistik, 12)},
        {"header", pathOf(fstundenplan->tstatistik, 1)},
    };
    const WindowInvariants invariants;
    Client client(0, 0, address, fstundenplan);
    client.script = {{paths.value(object), interface, member, args}};
    client.afterRequest = [&](int) { return invariants.check(); };
    QEventLoop loop;
    connect(&client, &QThread::finished, &loop, &QEventLoop::quit);
    client.start();
    loop.exec();
    client.wait();

    QVERIFY2(client.failure.isEmpty(), qPrintable(client.failure));
    QCOMPARE(client.answers.size(), 1);
    bool reply = true;
    switch (answer) {
    case Answer::Reply:
        break;
    case Answer::Error:
        reply = false;
        break;
    case Answer::ReplyFrom662:
        reply = AtSpi::runningQt() >= QT_VERSION_CHECK(6, 6, 2);
        break;
    case Answer::ReplyWhereServed: {
        // Described by the running Qt for this object: the interface (for
        // GetAll), the method, or the property, which Qt may serve as its
        // Get method.
        QVERIFY(!client.described.isEmpty());
        const QMap<QString, InterfaceInfo> &described = client.described.first().interfaces;
        const bool properties = interface == Properties;
        const QString of = properties ? args.value(0).toString() : interface;
        const QString name = properties ? args.value(1).toString() : member;
        const InterfaceInfo info = described.value(of);
        auto hasMethod = [&info](const QString &method) {
            return std::any_of(info.methods.cbegin(), info.methods.cend(),
                               [&method](const Member &m) { return m.name == method; });
        };
        if (member == QLatin1String("GetAll"))
            reply = described.contains(of);
        else if (properties)
            reply = hasMethod(QStringLiteral("Get") + name) ||
                    std::any_of(info.properties.cbegin(), info.properties.cend(),
                                [&name](const PropertyInfo &p) { return p.name == name; });
        else
            reply = hasMethod(name);
        qInfo("the running Qt %s %s.%s", reply ? "serves" : "does not serve", qPrintable(of),
              qPrintable(name));
        break;
    }
    }
    const QDBusMessage received = client.answers.first();
    QVERIFY2((received.type() == QDBusMessage::ReplyMessage) == reply,
             qPrintable(received.errorName() + QLatin1Char(' ') + received.errorMessage()));
}

// A screen reader says the cell that the focus events name: after each key
// that moves a grid's current cell, they must name that cell, and the cell
// they name must be found at its place in the table.
void TestAccessibilityFuzz::focusEventsNameTheCurrentCell_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("timetable, arrows")
        << "tstundenplan" << QStringList{"Right", "Right", "Down", "Down", "Left", "Up"};
    QTest::newRow("timetable, first and last cell")
        << "tstundenplan" << QStringList{"Ctrl+End", "Ctrl+Home", "End", "Home"};
    QTest::newRow("timetable, a range")
        << "tstundenplan" << QStringList{"Shift+Right", "Shift+Down", "Right", "Shift+Left"};
    QTest::newRow("statistics, arrows")
        << "tstatistik" << QStringList{"Right", "Right", "Right", "Left", "End", "Home"};
}

void TestAccessibilityFuzz::focusEventsNameTheCurrentCell()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, keys);

    const QString address = accessibilityBus();
    QVERIFY2(!address.isEmpty(), "no accessibility bus");
    // Qt sends focus events for the cells of a grid that has the focus.
    auto *view = fstundenplan->findChild<TStringGrid *>(grid);
    QVERIFY(view);
    fstundenplan->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fstundenplan));
    view->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(view->hasFocus());

    Client client(0, 0, address, fstundenplan);
    client.pressKey = [&](int n) {
        CurrentCell current;
        if (n >= keys.size())
            return current;
        current.key = keys.at(n);
        const std::optional<GridCell> before = view->CurrentCell();
        // Sent straight to the grid, as the window passes a key on:
        // QTest::keyClick, called from inside the client's blocking call,
        // at times did not reach it.
        const QKeyCombination key = QKeySequence(keys.at(n))[0];
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key.key(), key.keyboardModifiers());
            QApplication::sendEvent(view, &event);
        }
        const std::optional<GridCell> cell = view->CurrentCell();
        if (!cell || cell == before) {
            current.wrong = keys.at(n) + QStringLiteral(" did not move the current cell");
            return current;
        }
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view);
        current.index = cell->row * view->ColCount() + cell->col;
        current.path = pathOf(view, current.index);
        current.table = pathOf(view);
        current.name = view->Cells(cell->col, cell->row);
        current.row = cell->row - 1;
        current.column = cell->col - 1;
        if (table->child(current.index)->text(QAccessible::Name) != current.name)
            current.wrong = QStringLiteral("the grid's own interface reads another text");
        return current;
    };
    QEventLoop loop;
    connect(&client, &QThread::finished, &loop, &QEventLoop::quit);
    client.start();
    loop.exec();
    client.wait();

    QVERIFY2(client.failure.isEmpty(), qPrintable(client.failure));
    QCOMPARE(client.focusMoves, keys.size());
}

QTEST_APPLESS_MAIN(TestAccessibilityFuzz)
#include "tst_accessibilityfuzz.moc"
