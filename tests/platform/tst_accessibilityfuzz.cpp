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
// on, and an X display: accessibility_test.sh provides them. The requests
// come from a seed that the test prints; set STUNDENPLAN_A11Y_SEED to replay
// a run and STUNDENPLAN_A11Y_REQUESTS to change its length. Each request is
// written to the file named by STUNDENPLAN_A11Y_LOG before it is sent, so
// that a crash leaves the request that caused it behind.
//
// With the bridge on, a command must cost what it costs without: one paint
// of the grid it writes, and one accessibility event for all its cells; and
// a name change for each cell whose name a client has read and may keep.
#include "paintcounter.h"
#include "programrun.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QSet>
#include <QThread>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

// An AT-SPI object reference, D-Bus type (so).
struct ObjectRef
{
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ObjectRef &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectRef &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

// The key event that the device event controller takes, D-Bus type (uinnisb).
struct DeviceEvent
{
    uint type = 0;
    int id = 0;
    short hardwareCode = 0;
    short modifiers = 0;
    int timestamp = 0;
    QString text;
    bool isText = false;
};

QDBusArgument &operator<<(QDBusArgument &argument, const DeviceEvent &event)
{
    argument.beginStructure();
    argument << event.type << event.id << event.hardwareCode << event.modifiers << event.timestamp
             << event.text << event.isText;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DeviceEvent &event)
{
    argument.beginStructure();
    argument >> event.type >> event.id >> event.hardwareCode >> event.modifiers >>
        event.timestamp >> event.text >> event.isText;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(ObjectRef)
Q_DECLARE_METATYPE(DeviceEvent)

namespace {

const QString Accessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

struct Member
{
    QString name;
    QString signature; // of the arguments sent
};

struct PropertyInfo
{
    QString name;
    QString type;
    bool writable = false;
};

struct InterfaceInfo
{
    QList<Member> methods;
    QList<PropertyInfo> properties;
};

// One object that the program exports, as the client found it.
struct Target
{
    QString path;
    bool accessible = false; // an AT-SPI object, not one of the bridge's helpers
    // The interfaces as the program's introspection describes them.
    QMap<QString, InterfaceInfo> interfaces;
    // The interfaces the object lists in GetInterfaces, with what the
    // protocol gives them.
    QMap<QString, InterfaceInfo> listed;
    QString name;
    int childCount = 0;
};

// The AT-SPI protocol as at-spi2-core describes it (2.56): the members and
// properties of each interface, Qt 6.8's additions to its bridge among them
// (Selection, TableCell, Text.GetStringAtOffset and ScrollSubstringTo,
// Accessible.HelpText and AccessibleId). Every member and property of every
// interface an object lists in GetInterfaces is swept, whether Qt describes
// it or not.
struct ProtocolInterface
{
    QString name;
    QList<Member> methods;
    QList<PropertyInfo> properties;
};

const QList<ProtocolInterface> &Protocol()
{
    static const QList<ProtocolInterface> protocol{
        {"org.a11y.atspi.Accessible",
         {{"GetChildAtIndex", "i"},
          {"GetChildren", ""},
          {"GetIndexInParent", ""},
          {"GetRelationSet", ""},
          {"GetRole", ""},
          {"GetRoleName", ""},
          {"GetLocalizedRoleName", ""},
          {"GetState", ""},
          {"GetAttributes", ""},
          {"GetApplication", ""},
          {"GetInterfaces", ""}},
         {{"Name", "s"},
          {"Description", "s"},
          {"Parent", "(so)"},
          {"ChildCount", "i"},
          {"Locale", "s"},
          {"AccessibleId", "s"},
          {"HelpText", "s"}}},
        {"org.a11y.atspi.Application",
         {{"GetLocale", "u"}},
         {{"ToolkitName", "s"}, {"Version", "s"}, {"AtspiVersion", "s"}, {"Id", "i", true}}},
        {"org.a11y.atspi.Component",
         {{"Contains", "iiu"},
          {"GetAccessibleAtPoint", "iiu"},
          {"GetExtents", "u"},
          {"GetPosition", "u"},
          {"GetSize", ""},
          {"GetLayer", ""},
          {"GetMDIZOrder", ""},
          {"GrabFocus", ""},
          {"GetAlpha", ""},
          {"SetExtents", "iiiiu"},
          {"SetPosition", "iiu"},
          {"SetSize", "ii"},
          {"ScrollTo", "u"},
          {"ScrollToPoint", "uii"}},
         {}},
        {"org.a11y.atspi.Action",
         {{"GetDescription", "i"},
          {"GetName", "i"},
          {"GetLocalizedName", "i"},
          {"GetKeyBinding", "i"},
          {"GetActions", ""},
          {"DoAction", "i"}},
         {{"NActions", "i"}}},
        {"org.a11y.atspi.Text",
         {{"GetStringAtOffset", "iu"},
          {"GetText", "ii"},
          {"SetCaretOffset", "i"},
          {"GetTextBeforeOffset", "iu"},
          {"GetTextAtOffset", "iu"},
          {"GetTextAfterOffset", "iu"},
          {"GetCharacterAtOffset", "i"},
          {"GetAttributeValue", "is"},
          {"GetAttributes", "i"},
          {"GetDefaultAttributes", ""},
          {"GetCharacterExtents", "iu"},
          {"GetOffsetAtPoint", "iiu"},
          {"GetNSelections", ""},
          {"GetSelection", "i"},
          {"AddSelection", "ii"},
          {"RemoveSelection", "i"},
          {"SetSelection", "iii"},
          {"GetRangeExtents", "iiu"},
          {"GetBoundedRanges", "iiiiuuu"},
          {"GetAttributeRun", "ib"},
          {"GetDefaultAttributeSet", ""},
          {"ScrollSubstringTo", "iiu"},
          {"ScrollSubstringToPoint", "iiuii"}},
         {{"CharacterCount", "i"}, {"CaretOffset", "i"}}},
        {"org.a11y.atspi.EditableText",
         {{"SetTextContents", "s"},
          {"InsertText", "isi"},
          {"CopyText", "ii"},
          {"CutText", "ii"},
          {"DeleteText", "ii"},
          {"PasteText", "i"}},
         {}},
        {"org.a11y.atspi.Value",
         {},
         {{"MinimumValue", "d"},
          {"MaximumValue", "d"},
          {"MinimumIncrement", "d"},
          {"CurrentValue", "d", true},
          {"Text", "s"}}},
        {"org.a11y.atspi.Table",
         {{"GetAccessibleAt", "ii"},      {"GetIndexAt", "ii"},
          {"GetRowAtIndex", "i"},         {"GetColumnAtIndex", "i"},
          {"GetRowDescription", "i"},     {"GetColumnDescription", "i"},
          {"GetRowExtentAt", "ii"},       {"GetColumnExtentAt", "ii"},
          {"GetRowHeader", "i"},          {"GetColumnHeader", "i"},
          {"GetSelectedRows", ""},        {"GetSelectedColumns", ""},
          {"IsRowSelected", "i"},         {"IsColumnSelected", "i"},
          {"IsSelected", "ii"},           {"AddRowSelection", "i"},
          {"AddColumnSelection", "i"},    {"RemoveRowSelection", "i"},
          {"RemoveColumnSelection", "i"}, {"GetRowColumnExtentsAtIndex", "i"}},
         {{"NRows", "i"},
          {"NColumns", "i"},
          {"Caption", "(so)"},
          {"Summary", "(so)"},
          {"NSelectedRows", "i"},
          {"NSelectedColumns", "i"}}},
        {"org.a11y.atspi.TableCell",
         {{"GetRowColumnSpan", ""}, {"GetColumnHeaderCells", ""}, {"GetRowHeaderCells", ""}},
         {{"ColumnSpan", "i"}, {"Position", "(ii)"}, {"RowSpan", "i"}, {"Table", "(so)"}}},
        {"org.a11y.atspi.Selection",
         {{"GetSelectedChild", "i"},
          {"SelectChild", "i"},
          {"DeselectSelectedChild", "i"},
          {"IsChildSelected", "i"},
          {"SelectAll", ""},
          {"ClearSelection", ""},
          {"DeselectChild", "i"}},
         {{"NSelectedChildren", "i"}}},
        {"org.a11y.atspi.Image",
         {{"GetImageExtents", "u"}, {"GetImagePosition", "u"}, {"GetImageSize", ""}},
         {{"ImageDescription", "s"}, {"ImageLocale", "s"}}},
    };
    return protocol;
}

// Members that Qt's bridge answers although the protocol has them only as
// properties, and an interface that nobody has: sent to any object, as are
// the protocol's members of interfaces that the object does not offer.
const QList<std::pair<QString, Member>> &ForeignMembers()
{
    static const QList<std::pair<QString, Member>> members = [] {
        QList<std::pair<QString, Member>> list{
            {"org.a11y.atspi.Text", {"GetCharacterCount", ""}},
            {"org.a11y.atspi.Value", {"SetCurrentValue", "d"}},
            {"org.a11y.atspi.Value", {"GetCurrentValue", ""}},
            {"org.a11y.atspi.Table", {"GetNRows", ""}},
            {"org.a11y.atspi.TableCell", {"GetPosition", ""}},
            {"org.a11y.atspi.Selection", {"GetNSelectedChildren", ""}},
            {"org.a11y.atspi.Application", {"SetId", "ssv"}},
            {"org.a11y.atspi.Application", {"GetId", ""}},
            {"org.a11y.atspi.Accessible", {"GetName", ""}},
            {"org.a11y.atspi.Accessible", {"GetChildCount", ""}},
            {"org.a11y.atspi.Accessible", {"GetParent", ""}},
            {"org.a11y.atspi.Accessible", {"GetHelpText", ""}},
            {"org.a11y.atspi.Accessible", {"GetAccessibleId", ""}},
            {"org.a11y.atspi.Bogus", {"Frobnicate", "s"}},
        };
        for (const ProtocolInterface &interface : Protocol())
            for (const Member &method : interface.methods)
                list.append({interface.name, method});
        return list;
    }();
    return members;
}

// Splits a D-Bus signature into its complete types.
QStringList CompleteTypes(const QString &signature)
{
    QStringList types;
    int i = 0;
    while (i < signature.size()) {
        const int start = i;
        int depth = 0;
        do {
            const QChar c = signature.at(i++);
            if (c == u'(' || c == u'{')
                ++depth;
            else if (c == u')' || c == u'}')
                --depth;
            else if (c == u'a')
                continue;
            if (depth == 0)
                break;
        } while (i < signature.size());
        types << signature.mid(start, i - start);
    }
    return types;
}

// Keeps the events that the program sends on the accessibility bus.
class EventSink : public QObject
{
    Q_OBJECT

public:
    QList<QDBusMessage> events;

public slots:
    void Received(const QDBusMessage &message) { events << message; }
};

// Where a grid's current cell is, as the window knows it, after a key.
struct CurrentCell
{
    QString key;
    QString path;              // of the cell's accessible object
    QString table;             // of the grid's
    QString name;              // the cell's text
    int index = -1;            // among the grid's children
    int row = -1, column = -1; // in the table's own coordinates (data cells)
    QString wrong;             // what went wrong on the window's side
};

// Sends requests and reads the answers; runs in a thread of its own, so
// that the window's thread answers as it would answer another program.
class Client : public QThread
{
public:
    Client(quint32 seed, int requests, QString address, QObject *window)
        : m_random(seed), m_wanted(requests), m_address(std::move(address)), m_window(window)
    {
        const QString logName = qEnvironmentVariable("STUNDENPLAN_A11Y_LOG");
        if (!logName.isEmpty()) {
            m_log.setFileName(logName);
            // The log only helps to read a failure; without it the test
            // still runs, but whoever asked for it must hear why it is empty.
            if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                qWarning("STUNDENPLAN_A11Y_LOG: cannot write %s: %s", qPrintable(logName),
                         qPrintable(m_log.errorString()));
        }
    }

    // Set by the test: runs in the window's thread after every request,
    // performs user input action (none when negative) and returns what is
    // wrong with the window's state.
    std::function<QString(int action)> afterRequest;
    // Set by the test: the texts and roles that a screen reader must read
    // from each grid's children, by grid.
    std::function<QList<QStringList>()> expectedGrids;

    // Set by the focus check instead of random requests: presses key n in a
    // grid and says where its current cell is then; a cell without a path
    // once there are no more keys.
    std::function<CurrentCell(int n)> pressKey;
    int focusMoves = 0;

    // Requests to make instead of random ones, each followed by the check;
    // their answers.
    struct Request
    {
        QString path, interface, member;
        QVariantList args;
    };
    QList<Request> script;
    QList<QDBusMessage> answers;
    // The objects of the requests as the program describes them.
    QList<Target> described;

    QString failure;
    int requests = 0;
    int errors = 0;
    int userActions = 0;
    int readingPasses = 0;
    int swept = 0; // requests of the sweep over every member
    QList<Target> targets;
    QString appName;

    void run() override
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("fuzz"));
        m_bus = &bus;
        if (!bus.isConnected())
            failure = QStringLiteral("cannot connect to the accessibility bus");
        else if (pressKey && FindApplication())
            CheckFocus();
        else if (!script.isEmpty() && FindApplication())
            RunScript();
        else if (script.isEmpty() && FindApplication() && Discover() && Read())
            Fuzz();
        m_bus = nullptr;
        QDBusConnection::disconnectFromBus(QStringLiteral("fuzz"));
    }

private:
    QDBusMessage Call(const QString &service, const QString &path, const QString &interface,
                      const QString &member, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, member);
        message.setArguments(args);
        return m_bus->call(message, QDBus::Block, 10000);
    }

    QDBusMessage CallApp(const QString &path, const QString &interface, const QString &member,
                         const QVariantList &args = {})
    {
        return Call(appName, path, interface, member, args);
    }

    static bool TimedOut(const QDBusMessage &reply)
    {
        return reply.type() == QDBusMessage::ErrorMessage &&
               (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
                reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.TimedOut"));
    }

    QVariant Property(const QString &path, const QString &interface, const QString &name)
    {
        const QDBusMessage reply =
            CallApp(path, Properties, QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }

    static QList<ObjectRef> References(const QVariant &value)
    {
        QList<ObjectRef> refs;
        if (!value.canConvert<QDBusArgument>())
            return refs;
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::StructureType) {
            ObjectRef ref;
            argument >> ref;
            refs << ref;
        } else if (argument.currentType() == QDBusArgument::ArrayType) {
            argument.beginArray();
            while (!argument.atEnd()) {
                ObjectRef ref;
                argument >> ref;
                refs << ref;
            }
            argument.endArray();
        }
        return refs;
    }

    // Finds the window's application through the registry, as a screen
    // reader does: the registry's children are the applications.
    bool FindApplication()
    {
        const qint64 pid = QCoreApplication::applicationPid();
        for (int attempt = 0; attempt < 200 && appName.isEmpty(); ++attempt) {
            const QDBusMessage reply = Call(QStringLiteral("org.a11y.atspi.Registry"), RootPath,
                                            Accessible, QStringLiteral("GetChildren"));
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                for (const ObjectRef &app : References(reply.arguments().at(0))) {
                    const QDBusMessage owner =
                        Call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/"),
                             QStringLiteral("org.freedesktop.DBus"),
                             QStringLiteral("GetConnectionUnixProcessID"), {app.service});
                    if (!owner.arguments().isEmpty() && owner.arguments().at(0).toLongLong() == pid)
                        appName = app.service;
                }
            }
            if (appName.isEmpty())
                msleep(50);
        }
        if (appName.isEmpty())
            failure = QStringLiteral("the window never registered with the accessibility registry");
        return !appName.isEmpty();
    }

    static void ParseIntrospection(const QString &xml, Target &target, QStringList *children)
    {
        QXmlStreamReader reader(xml);
        QString interface;
        Member method;
        bool inMethod = false;
        int depth = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                ++depth;
                const auto attributes = reader.attributes();
                if (reader.name() == QLatin1String("node") && depth == 2 && children) {
                    *children << attributes.value(QLatin1String("name")).toString();
                } else if (reader.name() == QLatin1String("interface")) {
                    interface = attributes.value(QLatin1String("name")).toString();
                    target.interfaces[interface];
                } else if (reader.name() == QLatin1String("method")) {
                    method = {attributes.value(QLatin1String("name")).toString(), QString()};
                    inMethod = true;
                } else if (reader.name() == QLatin1String("arg") && inMethod &&
                           attributes.value(QLatin1String("direction")) != QLatin1String("out")) {
                    method.signature += attributes.value(QLatin1String("type"));
                } else if (reader.name() == QLatin1String("property")) {
                    target.interfaces[interface].properties << PropertyInfo{
                        attributes.value(QLatin1String("name")).toString(),
                        attributes.value(QLatin1String("type")).toString(),
                        attributes.value(QLatin1String("access")).contains(QLatin1String("write"))};
                }
            } else if (reader.isEndElement()) {
                --depth;
                if (reader.name() == QLatin1String("method")) {
                    target.interfaces[interface].methods << method;
                    inMethod = false;
                }
            }
        }
    }

    Target Describe(const QString &path, bool accessible, QStringList *children)
    {
        Target target;
        target.path = path;
        target.accessible = accessible;
        const QDBusMessage xml =
            CallApp(path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                    QStringLiteral("Introspect"));
        if (!xml.arguments().isEmpty())
            ParseIntrospection(xml.arguments().at(0).toString(), target, children);
        if (accessible) {
            // The protocol's GetInterfaces is missing from Qt's description.
            target.interfaces[Accessible].methods << Member{QStringLiteral("GetInterfaces"), {}};
            const QDBusMessage listed = CallApp(path, Accessible, QStringLiteral("GetInterfaces"));
            const QStringList names = listed.arguments().isEmpty()
                                          ? QStringList()
                                          : listed.arguments().at(0).toStringList();
            for (const ProtocolInterface &interface : Protocol())
                if (names.contains(interface.name))
                    target.listed[interface.name] = {interface.methods, interface.properties};
            target.name = Property(path, Accessible, QStringLiteral("Name")).toString();
            target.childCount = Property(path, Accessible, QStringLiteral("ChildCount")).toInt();
        }
        return target;
    }

    // Walks the accessible tree from the application's root, and the plain
    // object tree from "/" for the bridge's other objects.
    bool Discover()
    {
        QStringList queue{RootPath};
        QSet<QString> seen{RootPath};
        while (!queue.isEmpty()) {
            const QString path = queue.takeFirst();
            targets << Describe(path, true, nullptr);
            const QDBusMessage reply = CallApp(path, Accessible, QStringLiteral("GetChildren"));
            if (reply.arguments().isEmpty())
                continue;
            for (const ObjectRef &child : References(reply.arguments().at(0))) {
                const QString childPath = child.path.path();
                if (child.service == appName && !seen.contains(childPath)) {
                    seen.insert(childPath);
                    queue << childPath;
                }
            }
        }
        QStringList plain{QStringLiteral("/")};
        while (!plain.isEmpty()) {
            const QString path = plain.takeFirst();
            QStringList children;
            Target target = Describe(path, false, &children);
            if (!path.startsWith(QLatin1String("/org/a11y/atspi/accessible")))
                targets << target;
            for (const QString &child : children)
                plain << (path == QLatin1String("/") ? path : path + QLatin1Char('/')) + child;
        }
        if (targets.size() < 80)
            failure = QStringLiteral("found only %1 objects").arg(targets.size());
        return failure.isEmpty();
    }

    // Reads both grids as a screen reader does and compares every child's
    // name and role with what the window shows.
    QList<QStringList> ExpectedGrids()
    {
        QList<QStringList> expected;
        QMetaObject::invokeMethod(
            m_window, [this] { return expectedGrids(); }, Qt::BlockingQueuedConnection, &expected);
        return expected;
    }

    // Reads every child of every table; returns the first that differs from
    // what the window showed, or an empty string.
    QString ReadTables(const QList<QStringList> &expected)
    {
        int found = 0;
        for (const Target &target : std::as_const(targets)) {
            if (!target.interfaces.contains(QStringLiteral("org.a11y.atspi.Table")))
                continue;
            const QStringList *cells = nullptr;
            for (const QStringList &grid : expected)
                if (grid.size() == target.childCount)
                    cells = &grid;
            if (!cells)
                return QStringLiteral("table %1 has %2 children, no grid has as many")
                    .arg(target.path)
                    .arg(target.childCount);
            ++found;
            for (int i = 0; i < cells->size(); ++i) {
                const QDBusMessage reply =
                    CallApp(target.path, Accessible, QStringLiteral("GetChildAtIndex"), {i});
                const QList<ObjectRef> refs = reply.arguments().isEmpty()
                                                  ? QList<ObjectRef>()
                                                  : References(reply.arguments().at(0));
                if (refs.isEmpty())
                    return QStringLiteral("child %1 of %2 cannot be had").arg(i).arg(target.path);
                const QString path = refs.first().path.path();
                const QString name = Property(path, Accessible, QStringLiteral("Name")).toString();
                const QDBusMessage role = CallApp(path, Accessible, QStringLiteral("GetRoleName"));
                const QString read =
                    name + QLatin1Char('|') +
                    (role.arguments().isEmpty() ? QString() : role.arguments().at(0).toString());
                if (read != cells->at(i))
                    return QStringLiteral("child %1 of %2 reads '%3', the window shows '%4'")
                        .arg(i)
                        .arg(target.path, read, cells->at(i));
            }
        }
        if (found != expected.size())
            return QStringLiteral("found %1 of the %2 grids").arg(found).arg(expected.size());
        return {};
    }

    // Reads both grids as a screen reader does and compares every child's
    // name and role with what the window shows. A button pressed through
    // accessibility clicks a moment later (Qt animates the click), so a
    // pass during which the window's texts changed is read again.
    bool Read()
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const QList<QStringList> before = ExpectedGrids();
            const QString wrong = ReadTables(before);
            if (ExpectedGrids() != before)
                continue;
            ++readingPasses;
            if (!wrong.isEmpty())
                failure = wrong;
            return failure.isEmpty() && AllPropertiesAgree();
        }
        failure = QStringLiteral("the grids kept changing while they were read");
        return false;
    }

    // A property's value as Get gives it, in a form to compare.
    // Structures (an object reference, a cell's position) are written out
    // field by field, with their D-Bus signature.
    static QString Comparable(const QVariant &value)
    {
        if (!value.canConvert<QDBusArgument>())
            return value.toString();
        const QDBusArgument argument = value.value<QDBusArgument>();
        QString text = argument.currentSignature() + QLatin1Char(':');
        WriteOut(argument, text);
        return text;
    }

    static void WriteOut(const QDBusArgument &argument, QString &text)
    {
        switch (argument.currentType()) {
        case QDBusArgument::StructureType:
            argument.beginStructure();
            text += QLatin1Char('(');
            while (!argument.atEnd())
                WriteOut(argument, text);
            argument.endStructure();
            text += QLatin1Char(')');
            break;
        case QDBusArgument::ArrayType:
            argument.beginArray();
            text += QLatin1Char('[');
            while (!argument.atEnd())
                WriteOut(argument, text);
            argument.endArray();
            text += QLatin1Char(']');
            break;
        case QDBusArgument::BasicType: {
            const QVariant basic = argument.asVariant();
            text += (basic.metaType() == QMetaType::fromType<QDBusObjectPath>()
                         ? basic.value<QDBusObjectPath>().path()
                         : basic.toString()) +
                    QLatin1Char(' ');
            break;
        }
        default:
            text += QStringLiteral("? ");
            argument.asVariant();
        }
    }

    // GetAll must give what Get gives for each property, of every interface
    // of every accessible object.
    bool AllPropertiesAgree()
    {
        for (const Target &target : std::as_const(targets)) {
            if (!target.accessible)
                continue;
            for (auto it = target.interfaces.cbegin(); it != target.interfaces.cend(); ++it) {
                if (it.value().properties.isEmpty())
                    continue;
                // Read again when the texts changed in between (see Read).
                QString wrong;
                for (int attempt = 0; attempt < 3; ++attempt) {
                    wrong = Disagreement(target.path, it.key(), it.value().properties);
                    if (wrong.isEmpty())
                        break;
                }
                if (!wrong.isEmpty()) {
                    failure = wrong;
                    return false;
                }
            }
        }
        return true;
    }

    QString Disagreement(const QString &path, const QString &interface,
                         const QList<PropertyInfo> &properties)
    {
        const QDBusMessage all = CallApp(path, Properties, QStringLiteral("GetAll"), {interface});
        if (all.type() != QDBusMessage::ReplyMessage || all.arguments().isEmpty())
            return QStringLiteral("GetAll(%1) on %2: %3").arg(interface, path, all.errorMessage());
        const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().at(0));
        for (const PropertyInfo &property : properties) {
            const QString one = Comparable(Property(path, interface, property.name));
            const QString fromAll = Comparable(values.value(property.name));
            if (!values.contains(property.name) || one != fromAll)
                return QStringLiteral("%1 %2.%3: Get gives '%4', GetAll '%5'")
                    .arg(path, interface, property.name, one, fromAll);
        }
        return {};
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    int IntValue(const Target &target)
    {
        static const QList<int> fixed{
            0,  1,  -1, 2,   3,    5,    8,       10,         11,          21,      22,
            53, 54, 55, 100, -100, 1000, 1 << 20, -(1 << 20), INT_MAX - 1, INT_MAX, INT_MIN};
        switch (Pick(4)) {
        case 0:
            return target.childCount + Pick(3) - 1;
        case 1:
            return std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(m_random);
        default:
            return fixed.at(Pick(fixed.size()));
        }
    }

    uint UIntValue()
    {
        static const QList<uint> fixed{0, 1, 2, 3, 4, 5, 6, 7, 100, UINT_MAX};
        return Pick(5) ? fixed.at(Pick(fixed.size())) : uint(m_random());
    }

    QString StringValue()
    {
        static const QStringList fixed{"",
                                       "Name",
                                       "Parent",
                                       "ChildCount",
                                       "Id",
                                       "HelpText",
                                       "AccessibleId",
                                       "Position",
                                       "Table",
                                       "NSelectedChildren",
                                       "tAccessibleAtPoint",
                                       "org.a11y.atspi.Accessible",
                                       "org.a11y.atspi.Table",
                                       "org.a11y.atspi.TableCell",
                                       "Fächer",
                                       "a:b;c",
                                       ";;::"};
        switch (Pick(6)) {
        case 0:
            return QString(std::uniform_int_distribution<int>(1000, 100000)(m_random),
                           QLatin1Char('x'));
        case 1: {
            QString text;
            for (int n = Pick(20); n > 0; --n)
                text += QChar(32 + Pick(95));
            return text;
        }
        default:
            return fixed.at(Pick(fixed.size()));
        }
    }

    QString PathValue()
    {
        static const QStringList fixed{"/", "/org/a11y/atspi/accessible/root",
                                       "/org/a11y/atspi/null", "/org/a11y/atspi/accessible/0"};
        return Pick(2) ? targets.at(Pick(targets.size())).path : fixed.at(Pick(fixed.size()));
    }

    QVariant Value(const QString &type, const Target &target)
    {
        if (type == QLatin1String("i"))
            return IntValue(target);
        if (type == QLatin1String("u"))
            return UIntValue();
        if (type == QLatin1String("n"))
            return QVariant::fromValue(short(IntValue(target)));
        if (type == QLatin1String("b"))
            return bool(Pick(2));
        if (type == QLatin1String("d")) {
            static const QList<double> values{0.0,
                                              1.0,
                                              -1.0,
                                              0.5,
                                              1e308,
                                              -1e308,
                                              std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity()};
            return values.at(Pick(values.size()));
        }
        if (type == QLatin1String("s"))
            return StringValue();
        if (type == QLatin1String("o"))
            return QVariant::fromValue(QDBusObjectPath(PathValue()));
        if (type == QLatin1String("v")) {
            static const QStringList inner{"i", "d", "s", "b", "u"};
            return QVariant::fromValue(QDBusVariant(Value(inner.at(Pick(inner.size())), target)));
        }
        if (type == QLatin1String("as"))
            return QStringList{StringValue(), StringValue()};
        if (type == QLatin1String("(uinnisb)")) {
            DeviceEvent event;
            event.type = UIntValue();
            event.id = IntValue(target);
            event.hardwareCode = short(IntValue(target));
            event.modifiers = short(IntValue(target));
            event.timestamp = IntValue(target);
            event.text = StringValue();
            event.isText = Pick(2);
            return QVariant::fromValue(event);
        }
        return StringValue();
    }

    QVariantList Arguments(const QString &signature, const Target &target)
    {
        QVariantList args;
        for (const QString &type : CompleteTypes(signature))
            args << Value(type, target);
        return args;
    }

    // The arguments of a member, made wrong: one too few, one too many, or
    // one of another type.
    QVariantList WrongArguments(const QString &signature, const Target &target)
    {
        QVariantList args = Arguments(signature, target);
        switch (Pick(4)) {
        case 0:
            if (!args.isEmpty())
                args.removeLast();
            break;
        case 1:
            args.clear();
            break;
        case 2:
            args << IntValue(target);
            break;
        default:
            if (!args.isEmpty())
                args[Pick(args.size())] = args.first().typeId() == QMetaType::QString
                                              ? QVariant(IntValue(target))
                                              : QVariant(StringValue());
            else
                args << StringValue();
        }
        return args;
    }

    // An interface name: mostly one the object offers. The bus carries only
    // well-formed names in a message's header; as an argument any string
    // goes.
    QString InterfaceValue(const Target &target, bool inHeader)
    {
        const QStringList offered = target.interfaces.keys();
        switch (Pick(6)) {
        case 0:
            return ForeignMembers().at(Pick(ForeignMembers().size())).first;
        case 1:
            return Pick(2)    ? QString()
                   : inHeader ? QStringLiteral("org.bogus.Nope")
                              : StringValue();
        default:
            return offered.isEmpty() ? Accessible : offered.at(Pick(offered.size()));
        }
    }

    // Whether a request would end the run on purpose: the close button's
    // action, as a user's click on it would.
    static bool Closes(const Target &target, const QString &interface, const QString &member)
    {
        return target.name == QLatin1String("Close") &&
               interface == QLatin1String("org.a11y.atspi.Action") &&
               member == QLatin1String("DoAction");
    }

    // Makes one request, or a message without a destination when the choice
    // did not fit.
    QDBusMessage NextRequest()
    {
        const Target &target = targets.at(Pick(targets.size()));
        QString path = target.path;
        if (Pick(50) == 0) {
            static const QStringList bogus{"/org/a11y/atspi/accessible/0",
                                           "/org/a11y/atspi/accessible/abc",
                                           "/org/a11y/atspi/accessible/4294967295",
                                           "/org/a11y/atspi/accessible/1/2",
                                           "/org/a11y",
                                           "/org/a11y/atspi/accessible"};
            path = bogus.at(Pick(bogus.size()));
        }
        QString interface;
        QString member;
        QVariantList args;
        const int kind = Pick(100);
        const QMap<QString, InterfaceInfo> &known = Pick(2) ? target.interfaces : target.listed;
        const QStringList offered = known.keys();
        if (kind < 50 && !offered.isEmpty()) {
            interface = offered.at(Pick(offered.size()));
            const QList<Member> &methods = known.value(interface).methods;
            if (methods.isEmpty())
                return {};
            const Member &method = methods.at(Pick(methods.size()));
            member = method.name;
            args = Pick(8) ? Arguments(method.signature, target)
                           : WrongArguments(method.signature, target);
        } else if (kind < 75) {
            interface = Properties;
            const QString of = InterfaceValue(target, false);
            const QList<PropertyInfo> properties =
                (Pick(2) ? target.interfaces : target.listed).value(of).properties;
            const QString name = !properties.isEmpty() && Pick(4)
                                     ? properties.at(Pick(properties.size())).name
                                     : (Pick(2) ? StringValue() : QStringLiteral("ChildAtIndex"));
            switch (Pick(10)) {
            case 0:
            case 1:
            case 2:
                member = QStringLiteral("GetAll");
                args = {of};
                break;
            case 3:
                member = QStringLiteral("Set");
                args = {of, name, Value(QStringLiteral("v"), target)};
                break;
            case 4:
                member = QStringLiteral("Get");
                args = WrongArguments(QStringLiteral("ss"), target);
                break;
            case 5: {
                // Qt joins the member and the second argument into the name
                // of the handler it calls: Ge + tChildAtIndex.
                const QString joined =
                    (Pick(2) ? QStringLiteral("Get") : QStringLiteral("Set")) +
                    (!properties.isEmpty() && Pick(2) ? properties.at(Pick(properties.size())).name
                                                      : QStringLiteral("AccessibleAtPoint"));
                const int cut = 1 + Pick(int(joined.size()) - 1);
                member = joined.left(cut);
                args = {of, joined.mid(cut)};
                if (Pick(2))
                    args << Value(QStringLiteral("v"), target);
                break;
            }
            default:
                member = QStringLiteral("Get");
                args = {of, name};
            }
        } else if (kind < 88) {
            const auto &[foreignInterface, method] =
                ForeignMembers().at(Pick(ForeignMembers().size()));
            interface = foreignInterface;
            member = method.name;
            args = Pick(4) ? Arguments(method.signature, target)
                           : WrongArguments(method.signature, target);
        } else if (kind < 93) {
            interface = QStringLiteral("org.freedesktop.DBus.Introspectable");
            member = QStringLiteral("Introspect");
            if (Pick(4) == 0)
                args << StringValue();
        } else {
            static const QStringList members{"Frobnicate", "GetChildren", "Introspect",
                                             "GetAll",     "Get",         "DoAction"};
            interface = Pick(2) ? QString() : InterfaceValue(target, true);
            member = members.at(Pick(members.size()));
            args = Arguments(Pick(2) ? QStringLiteral("i") : QStringLiteral("ss"), target);
        }
        if (Closes(target, interface, member))
            return {};
        QDBusMessage message = QDBusMessage::createMethodCall(appName, path, interface, member);
        message.setArguments(args);
        return message;
    }

    static QString Text(const QDBusMessage &message)
    {
        QStringList args;
        for (const QVariant &arg : message.arguments()) {
            QString text =
                arg.canConvert<QDBusVariant>()
                    ? QStringLiteral("<%1>").arg(arg.value<QDBusVariant>().variant().toString())
                    : arg.toString();
            if (text.size() > 40)
                text = QStringLiteral("<%1 characters>").arg(text.size());
            args << text;
        }
        return QStringLiteral("%1 %2.%3(%4)")
            .arg(message.path(), message.interface(), message.member(), args.join(u", "));
    }

    // Listens to the focus events, as a screen reader does, and after each
    // key checks that they name the grid's current cell, and that the cell
    // they name is where a screen reader then finds it: its position (from
    // its TableCell interface where it lists one, else from the table by its
    // index) leads back to it through the table.
    void CheckFocus()
    {
        EventSink sink;
        m_bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                       QStringLiteral("StateChanged"), &sink, SLOT(Received(QDBusMessage)));
        m_bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
                       QStringLiteral("Focus"), &sink, SLOT(Received(QDBusMessage)));
        // Qt's bridge sends events only while someone has asked for them.
        for (const char *event : {"object:state-changed:focused", "focus:"}) {
            const QDBusMessage reply =
                Call(QStringLiteral("org.a11y.atspi.Registry"),
                     QStringLiteral("/org/a11y/atspi/registry"),
                     QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"),
                     {QString::fromLatin1(event)});
            if (reply.type() != QDBusMessage::ReplyMessage) {
                failure = QStringLiteral("RegisterEvent: ") + reply.errorMessage();
                return;
            }
        }
        for (int n = 0;; ++n) {
            Settle();
            sink.events.clear();
            CurrentCell current;
            QMetaObject::invokeMethod(
                m_window, [this, n] { return pressKey(n); }, Qt::BlockingQueuedConnection,
                &current);
            if (!current.wrong.isEmpty() || current.path.isEmpty()) {
                failure = current.wrong;
                return;
            }
            Settle();
            const QString wrong = FocusWrong(sink.events, current);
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
    void Settle()
    {
        CallApp(RootPath, Accessible, QStringLiteral("GetRole"));
        QCoreApplication::processEvents();
    }

    QString FocusWrong(const QList<QDBusMessage> &events, const CurrentCell &current)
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
                    .arg(path, Property(path, Accessible, QStringLiteral("Name")).toString())
                    .arg(Int(CallApp(path, Accessible, QStringLiteral("GetIndexInParent"))))
                    .arg(current.path, current.name)
                    .arg(current.index);

        const QString path = current.path;
        const QString name = Property(path, Accessible, QStringLiteral("Name")).toString();
        if (name != current.name)
            return QStringLiteral("the focused cell reads '%1', the window shows '%2'")
                .arg(name, current.name);
        const int index = Int(CallApp(path, Accessible, QStringLiteral("GetIndexInParent")));
        if (index != current.index)
            return QStringLiteral("the focused cell is child %1, not %2")
                .arg(index)
                .arg(current.index);
        const QDBusMessage state = CallApp(path, Accessible, QStringLiteral("GetState"));
        const QList<uint> states = state.arguments().isEmpty()
                                       ? QList<uint>()
                                       : qdbus_cast<QList<uint>>(state.arguments().at(0));
        constexpr uint Focused = 12; // ATSPI_STATE_FOCUSED
        if (states.isEmpty() || !(states.first() & (1u << Focused)))
            return QStringLiteral("the focused cell's state lacks 'focused'");

        // Where a screen reader finds the cell in the table.
        const QDBusMessage interfaces = CallApp(path, Accessible, QStringLiteral("GetInterfaces"));
        const bool tableCell = !interfaces.arguments().isEmpty() &&
                               interfaces.arguments().at(0).toStringList().contains(
                                   QStringLiteral("org.a11y.atspi.TableCell"));
        int row = -1, column = -1;
        if (tableCell) {
            const QString cell = QStringLiteral("org.a11y.atspi.TableCell");
            const QVariant position = Property(path, cell, QStringLiteral("Position"));
            if (!position.canConvert<QDBusArgument>())
                return QStringLiteral("the cell lists TableCell but gives no Position");
            const QDBusArgument pair = position.value<QDBusArgument>();
            pair.beginStructure();
            pair >> row >> column;
            pair.endStructure();
            const QDBusMessage span = CallApp(path, cell, QStringLiteral("GetRowColumnSpan"));
            const QVariantList spans = span.arguments();
            if (spans.size() != 4 || spans.at(0).toInt() != row || spans.at(1).toInt() != column ||
                spans.at(2).toInt() != 1 || spans.at(3).toInt() != 1)
                return QStringLiteral("GetRowColumnSpan disagrees with Position: %1")
                    .arg(Text(span));
            const QList<ObjectRef> table =
                References(Property(path, cell, QStringLiteral("Table")));
            if (table.isEmpty() || table.first().path.path() != current.table)
                return QStringLiteral("the cell's Table is not the grid");
        } else {
            const QString table = QStringLiteral("org.a11y.atspi.Table");
            row = Int(CallApp(current.table, table, QStringLiteral("GetRowAtIndex"), {index}));
            column =
                Int(CallApp(current.table, table, QStringLiteral("GetColumnAtIndex"), {index}));
        }
        if (row != current.row || column != current.column)
            return QStringLiteral("a screen reader places the cell at row %1, column %2 (%3), "
                                  "it is at %4, %5")
                .arg(row)
                .arg(column)
                .arg(tableCell ? QStringLiteral("TableCell") : QStringLiteral("Table"))
                .arg(current.row)
                .arg(current.column);
        const QDBusMessage at = CallApp(current.table, QStringLiteral("org.a11y.atspi.Table"),
                                        QStringLiteral("GetAccessibleAt"), {row, column});
        const QList<ObjectRef> found =
            at.arguments().isEmpty() ? QList<ObjectRef>() : References(at.arguments().at(0));
        if (found.isEmpty() || found.first().path.path() != path)
            return QStringLiteral("the table's cell at row %1, column %2 is another object")
                .arg(row)
                .arg(column);
        return {};
    }

    static int Int(const QDBusMessage &reply)
    {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().at(0).toInt()
                   : INT_MIN;
    }

    void RunScript()
    {
        for (const Request &request : std::as_const(script)) {
            described << Describe(request.path, false, nullptr);
            QDBusMessage message = QDBusMessage::createMethodCall(
                appName, request.path, request.interface, request.member);
            message.setArguments(request.args);
            const QDBusMessage reply = m_bus->call(message, QDBus::Block, 10000);
            answers << reply;
            ++requests;
            if (TimedOut(reply)) {
                failure = Text(message) + QStringLiteral(": no answer");
                return;
            }
            QString wrong;
            QMetaObject::invokeMethod(
                m_window, [this] { return afterRequest(-1); }, Qt::BlockingQueuedConnection,
                &wrong);
            if (!wrong.isEmpty()) {
                failure = Text(message) + QStringLiteral(": ") + wrong;
                return;
            }
        }
    }

    // Sends one request and checks the window after it; returns false once
    // something is wrong.
    bool Send(const QDBusMessage &message)
    {
        ++requests;
        const QString what = QStringLiteral("request %1: %2").arg(requests).arg(Text(message));
        if (m_log.isOpen())
            m_log.write((what + QLatin1Char('\n')).toUtf8());
        const QDBusMessage reply = m_bus->call(message, QDBus::Block, 10000);
        if (TimedOut(reply)) {
            failure =
                what + QStringLiteral(": no answer (") + reply.errorMessage() + QLatin1Char(')');
            return false;
        }
        if (reply.type() == QDBusMessage::ErrorMessage)
            ++errors;
        const int action = Pick(8) == 0 ? Pick(10) : -1;
        if (action >= 0)
            ++userActions;
        QString wrong;
        QMetaObject::invokeMethod(
            m_window, [this, action] { return afterRequest(action); }, Qt::BlockingQueuedConnection,
            &wrong);
        if (!wrong.isEmpty()) {
            failure = what + QStringLiteral(": ") + wrong;
            return false;
        }
        if (requests % 2500 == 0 && !Read()) {
            failure = what + QStringLiteral(": ") + failure;
            return false;
        }
        return true;
    }

    // Every method and every property of every interface of every object,
    // as the program describes it and as the protocol has it, once each,
    // with arguments of the right types (each writable property read and
    // written), and GetAll of each interface.
    bool Sweep()
    {
        for (const Target &target : std::as_const(targets)) {
            QMap<QString, InterfaceInfo> all = target.interfaces;
            for (auto it = target.listed.cbegin(); it != target.listed.cend(); ++it) {
                InterfaceInfo &info = all[it.key()];
                info.methods += it.value().methods;
                info.properties += it.value().properties;
            }
            for (auto it = all.cbegin(); it != all.cend(); ++it) {
                QList<QDBusMessage> messages;
                auto add = [&](const QString &interface, const QString &member,
                               const QVariantList &args) {
                    QDBusMessage message =
                        QDBusMessage::createMethodCall(appName, target.path, interface, member);
                    message.setArguments(args);
                    messages << message;
                };
                for (const Member &method : it.value().methods)
                    if (!Closes(target, it.key(), method.name))
                        add(it.key(), method.name, Arguments(method.signature, target));
                for (const PropertyInfo &property : it.value().properties) {
                    add(Properties, QStringLiteral("Get"), {it.key(), property.name});
                    if (property.writable)
                        add(Properties, QStringLiteral("Set"),
                            {it.key(), property.name,
                             QVariant::fromValue(QDBusVariant(Value(property.type, target)))});
                }
                add(Properties, QStringLiteral("GetAll"), {it.key()});
                for (const QDBusMessage &message : std::as_const(messages)) {
                    if (!Send(message))
                        return false;
                    ++swept;
                }
            }
        }
        return true;
    }

    void Fuzz()
    {
        if (!Sweep())
            return;
        while (requests < m_wanted) {
            const QDBusMessage message = NextRequest();
            if (!message.service().isEmpty() && !Send(message))
                return;
        }
        Read();
    }

    std::mt19937 m_random;
    int m_wanted;
    QString m_address;
    QObject *m_window;
    QDBusConnection *m_bus = nullptr;
    QFile m_log;
};

// What a screen reader must read from a grid's children, row by row: the
// cell's text (nothing for blanks) and its role; an empty corner is a cell.
QStringList ExpectedCells(const TStringGrid *grid)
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
void UserAction(int action, std::mt19937 &random)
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
    QString AccessibilityBus();

    std::unique_ptr<ProgramRun> m_run;
};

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

QString TestAccessibilityFuzz::AccessibilityBus()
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

void CountEvent(QAccessibleEvent *event)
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
    QTest::qWait(50); // every paint from showing the window and from before
    written->viewport()->installEventFilter(&painted);
    CountedObject = written;
    CountedEvents = 0;
    CountedNameChanges = 0;
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(CountEvent);
    fstundenplan->findChild<QAbstractButton *>(command)->click();
    QTest::qWait(50);
    QAccessible::installUpdateHandler(previous);
    CountedObject = nullptr;
    QCOMPARE(painted.paints, paints);
    QCOMPARE(CountedEvents, events);
    QCOMPARE(CountedNameChanges, names);
}

void TestAccessibilityFuzz::outsideClient()
{
    const QString address = AccessibilityBus();
    QVERIFY2(!address.isEmpty(), "no accessibility bus");

    const quint32 seed = SeedFromEnvironment("STUNDENPLAN_A11Y_SEED");
    const int wanted = CountFromEnvironment("STUNDENPLAN_A11Y_REQUESTS", 25000);
    qInfo("[figures] accessibility: seed %u (replay with STUNDENPLAN_A11Y_SEED=%u)", seed, seed);

    const WindowInvariants invariants;
    std::mt19937 userRandom(seed);
    Client client(seed, wanted, address, fstundenplan);
    client.afterRequest = [&](int action) {
        if (action >= 0)
            UserAction(action, userRandom);
        return invariants.Check();
    };
    client.expectedGrids = [] {
        return QList<QStringList>{ExpectedCells(fstundenplan->tstundenplan),
                                  ExpectedCells(fstundenplan->tstatistik)};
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
    const QString invariant = invariants.Check();
    QVERIFY2(invariant.isEmpty(),
             qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(invariant)));
    qInfo("[figures] accessibility: %d requests to %d objects (%d of them every member and "
          "property once, %d answered with an error), %d user actions between them, %d reading "
          "passes over both grids; 0 crashes, 0 hangs",
          client.requests, int(client.targets.size()), client.swept, client.errors,
          client.userActions, client.readingPasses);
}

// The object path of a widget's accessible object, or of one of its children.
QString PathOf(QWidget *widget, int child = -1)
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

// The version of the Qt library the test runs with.
int RunningQt()
{
    const QVersionNumber number = QVersionNumber::fromString(QLatin1String(qVersion()));
    return QT_VERSION_CHECK(number.majorVersion(), number.minorVersion(), number.microVersion());
}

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

    const QString address = AccessibilityBus();
    QVERIFY2(!address.isEmpty(), "no accessibility bus");
    const QMap<QString, QString> paths{
        {"root", RootPath},
        {"window", PathOf(fstundenplan)},
        {"button", PathOf(fstundenplan->bstatistik)},
        {"table", PathOf(fstundenplan->tstatistik)},
        {"cell", PathOf(fstundenplan->tstatistik, 12)},
        {"header", PathOf(fstundenplan->tstatistik, 1)},
    };
    const WindowInvariants invariants;
    Client client(0, 0, address, fstundenplan);
    client.script = {{paths.value(object), interface, member, args}};
    client.afterRequest = [&](int) { return invariants.Check(); };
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
        reply = RunningQt() >= QT_VERSION_CHECK(6, 6, 2);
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

    const QString address = AccessibilityBus();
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
        current.path = PathOf(view, current.index);
        current.table = PathOf(view);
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
