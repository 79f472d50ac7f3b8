// The focus events, heard as a screen reader hears them, against where the
// window says a grid's current cell is.
#include "atspiclient.h"

#include <QCoreApplication>
#include <QDBusArgument>

#include <climits>

namespace {

// Keeps the events that the program sends on the accessibility bus.
class EventSink : public QObject
{
    Q_OBJECT

public:
    QList<QDBusMessage> events;

public slots:
    void received(const QDBusMessage &message) { events << message; }
};

} // namespace

// Listens to the focus events, as a screen reader does, and after each
// key checks that they name the grid's current cell, and that the cell
// they name is where a screen reader then finds it: its position (from
// its TableCell interface where it lists one, else from the table by its
// index) leads back to it through the table.
void Client::checkFocus()
{
    EventSink sink;
    m_bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                   QStringLiteral("StateChanged"), &sink, SLOT(received(QDBusMessage)));
    m_bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
                   QStringLiteral("Focus"), &sink, SLOT(received(QDBusMessage)));
    // Qt's bridge sends events only while someone has asked for them.
    for (const char *event : {"object:state-changed:focused", "focus:"}) {
        const QDBusMessage reply = call(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"),
            {QString::fromLatin1(event)});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            failure = QStringLiteral("RegisterEvent: ") + reply.errorMessage();
            return;
        }
    }
    for (int n = 0;; ++n) {
        settle();
        sink.events.clear();
        CurrentCell current;
        QMetaObject::invokeMethod(
            m_window, [this, n] { return pressKey(n); }, Qt::BlockingQueuedConnection, &current);
        if (!current.wrong.isEmpty() || current.path.isEmpty()) {
            failure = current.wrong;
            return;
        }
        settle();
        const QString wrong = focusWrong(sink.events, current);
        if (!wrong.isEmpty()) {
            failure = current.key + QStringLiteral(": ") + wrong;
            return;
        }
        ++focusMoves;
    }
}

// Waits until every event that the program sent before now has arrived:
// the program answers a call after it has sent them, and the bus keeps
// the order of what one connection sends to another.
void Client::settle()
{
    callApp(RootPath, Accessible, QStringLiteral("GetRole"));
    QCoreApplication::processEvents();
}

QString Client::focusWrong(const QList<QDBusMessage> &events, const CurrentCell &current)
{
    QString focused; // the last object that became focused
    QString focusEvent;
    for (const QDBusMessage &event : events) {
        if (event.service() != appName)
            continue;
        const QVariantList args = event.arguments();
        if (event.member() == QLatin1String("StateChanged") &&
            args.value(0).toString() == QLatin1String("focused") && args.value(1).toInt() == 1)
            focused = event.path();
        else if (event.member() == QLatin1String("Focus"))
            focusEvent = event.path();
    }
    if (focused.isEmpty() || focusEvent.isEmpty())
        return QStringLiteral("no focus event (%1 events)").arg(events.size());
    for (const QString &path : {focused, focusEvent})
        if (path != current.path)
            return QStringLiteral("the focus event names %1, '%2' at index %3; the current "
                                  "cell is %4, '%5' at index %6")
                .arg(path, propertyValue(path, Accessible, QStringLiteral("Name")).toString())
                .arg(intReply(callApp(path, Accessible, QStringLiteral("GetIndexInParent"))))
                .arg(current.path, current.name)
                .arg(current.index);

    const QString path = current.path;
    const QString name = propertyValue(path, Accessible, QStringLiteral("Name")).toString();
    if (name != current.name)
        return QStringLiteral("the focused cell reads '%1', the window shows '%2'")
            .arg(name, current.name);
    const int index = intReply(callApp(path, Accessible, QStringLiteral("GetIndexInParent")));
    if (index != current.index)
        return QStringLiteral("the focused cell is child %1, not %2").arg(index).arg(current.index);
    const QDBusMessage state = callApp(path, Accessible, QStringLiteral("GetState"));
    const QList<uint> states = state.arguments().isEmpty()
                                   ? QList<uint>()
                                   : qdbus_cast<QList<uint>>(state.arguments().at(0));
    constexpr uint Focused = 12; // ATSPI_STATE_FOCUSED
    if (states.isEmpty() || !(states.first() & (1u << Focused)))
        return QStringLiteral("the focused cell's state lacks 'focused'");

    // Where a screen reader finds the cell in the table.
    const QDBusMessage interfaces = callApp(path, Accessible, QStringLiteral("GetInterfaces"));
    const bool tableCell =
        !interfaces.arguments().isEmpty() && interfaces.arguments().at(0).toStringList().contains(
                                                 QStringLiteral("org.a11y.atspi.TableCell"));
    int row = -1, column = -1;
    if (tableCell) {
        const QString cell = QStringLiteral("org.a11y.atspi.TableCell");
        const QVariant position = propertyValue(path, cell, QStringLiteral("Position"));
        if (!position.canConvert<QDBusArgument>())
            return QStringLiteral("the cell lists TableCell but gives no Position");
        const QDBusArgument pair = position.value<QDBusArgument>();
        pair.beginStructure();
        pair >> row >> column;
        pair.endStructure();
        const QDBusMessage span = callApp(path, cell, QStringLiteral("GetRowColumnSpan"));
        const QVariantList spans = span.arguments();
        if (spans.size() != 4 || spans.at(0).toInt() != row || spans.at(1).toInt() != column ||
            spans.at(2).toInt() != 1 || spans.at(3).toInt() != 1)
            return QStringLiteral("GetRowColumnSpan disagrees with Position: %1").arg(text(span));
        const QList<ObjectRef> table =
            references(propertyValue(path, cell, QStringLiteral("Table")));
        if (table.isEmpty() || table.first().path.path() != current.table)
            return QStringLiteral("the cell's Table is not the grid");
    } else {
        const QString table = QStringLiteral("org.a11y.atspi.Table");
        row = intReply(callApp(current.table, table, QStringLiteral("GetRowAtIndex"), {index}));
        column =
            intReply(callApp(current.table, table, QStringLiteral("GetColumnAtIndex"), {index}));
    }
    if (row != current.row || column != current.column)
        return QStringLiteral("a screen reader places the cell at row %1, column %2 (%3), "
                              "it is at %4, %5")
            .arg(row)
            .arg(column)
            .arg(tableCell ? QStringLiteral("TableCell") : QStringLiteral("Table"))
            .arg(current.row)
            .arg(current.column);
    const QDBusMessage at = callApp(current.table, QStringLiteral("org.a11y.atspi.Table"),
                                    QStringLiteral("GetAccessibleAt"), {row, column});
    const QList<ObjectRef> found =
        at.arguments().isEmpty() ? QList<ObjectRef>() : references(at.arguments().at(0));
    if (found.isEmpty() || found.first().path.path() != path)
        return QStringLiteral("the table's cell at row %1, column %2 is another object")
            .arg(row)
            .arg(column);
    return {};
}

#include "atspiclientfocus.moc"
