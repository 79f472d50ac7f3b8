#include "platform/atspifilter.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include <array>
#include <initializer_list>

namespace {

// Where Qt's bridge lives: the name of its connection to the accessibility
// bus and the object paths of the AT-SPI protocol that it uses.
const QString BridgeConnection = QStringLiteral("a11y");
const QString AccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString NullPath = QStringLiteral("/org/a11y/atspi/null");

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString AtSpiPrefix = QStringLiteral("org.a11y.atspi.");

// An AT-SPI object reference, D-Bus type (so): bus name and object path.
struct ObjectReference
{
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ObjectReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(ObjectReference)

namespace {

// The version of the Qt library the program runs with, which need not be
// the one it was built with.
int RunningQt()
{
    static const int version = [] {
        const QVersionNumber number = QVersionNumber::fromString(QLatin1String(qVersion()));
        return QT_VERSION_CHECK(number.majorVersion(), number.minorVersion(),
                                number.microVersion());
    }();
    return version;
}

// The members and properties of the AT-SPI protocol (at-spi2-core's
// description of it) on the interfaces that Qt's bridge serves, with the
// argument types the protocol gives them. Qt reads the arguments it expects
// from a message without looking at its signature.
struct Member
{
    const char *interface; // without "org.a11y.atspi."
    const char *name;
    const char *signature;
};

constexpr Member ProtocolMembers[] = {
    {"Accessible", "GetChildAtIndex", "i"},
    {"Accessible", "GetChildren", ""},
    {"Accessible", "GetIndexInParent", ""},
    {"Accessible", "GetRelationSet", ""},
    {"Accessible", "GetRole", ""},
    {"Accessible", "GetRoleName", ""},
    {"Accessible", "GetLocalizedRoleName", ""},
    {"Accessible", "GetState", ""},
    {"Accessible", "GetAttributes", ""},
    {"Accessible", "GetApplication", ""},
    {"Accessible", "GetInterfaces", ""},
    {"Application", "GetLocale", "u"},
    {"Component", "Contains", "iiu"},
    {"Component", "GetAccessibleAtPoint", "iiu"},
    {"Component", "GetExtents", "u"},
    {"Component", "GetPosition", "u"},
    {"Component", "GetSize", ""},
    {"Component", "GetLayer", ""},
    {"Component", "GetMDIZOrder", ""},
    {"Component", "GrabFocus", ""},
    {"Component", "GetAlpha", ""},
    {"Component", "SetExtents", "iiiiu"},
    {"Component", "SetPosition", "iiu"},
    {"Component", "SetSize", "ii"},
    {"Component", "ScrollTo", "u"},
    {"Component", "ScrollToPoint", "uii"},
    {"Action", "GetDescription", "i"},
    {"Action", "GetName", "i"},
    {"Action", "GetLocalizedName", "i"},
    {"Action", "GetKeyBinding", "i"},
    {"Action", "GetActions", ""},
    {"Action", "DoAction", "i"},
    {"Text", "GetStringAtOffset", "iu"},
    {"Text", "GetText", "ii"},
    {"Text", "SetCaretOffset", "i"},
    {"Text", "GetTextBeforeOffset", "iu"},
    {"Text", "GetTextAtOffset", "iu"},
    {"Text", "GetTextAfterOffset", "iu"},
    {"Text", "GetCharacterAtOffset", "i"},
    {"Text", "GetAttributeValue", "is"},
    {"Text", "GetAttributes", "i"},
    {"Text", "GetDefaultAttributes", ""},
    {"Text", "GetCharacterExtents", "iu"},
    {"Text", "GetOffsetAtPoint", "iiu"},
    {"Text", "GetNSelections", ""},
    {"Text", "GetSelection", "i"},
    {"Text", "AddSelection", "ii"},
    {"Text", "RemoveSelection", "i"},
    {"Text", "SetSelection", "iii"},
    {"Text", "GetRangeExtents", "iiu"},
    {"Text", "GetBoundedRanges", "iiiiuuu"},
    {"Text", "GetAttributeRun", "ib"},
    {"Text", "GetDefaultAttributeSet", ""},
    {"Text", "ScrollSubstringTo", "iiu"},
    {"Text", "ScrollSubstringToPoint", "iiuii"},
    {"EditableText", "SetTextContents", "s"},
    {"EditableText", "InsertText", "isi"},
    {"EditableText", "CopyText", "ii"},
    {"EditableText", "CutText", "ii"},
    {"EditableText", "DeleteText", "ii"},
    {"EditableText", "PasteText", "i"},
    {"Table", "GetAccessibleAt", "ii"},
    {"Table", "GetIndexAt", "ii"},
    {"Table", "GetRowAtIndex", "i"},
    {"Table", "GetColumnAtIndex", "i"},
    {"Table", "GetRowDescription", "i"},
    {"Table", "GetColumnDescription", "i"},
    {"Table", "GetRowExtentAt", "ii"},
    {"Table", "GetColumnExtentAt", "ii"},
    {"Table", "GetRowHeader", "i"},
    {"Table", "GetColumnHeader", "i"},
    {"Table", "GetSelectedRows", ""},
    {"Table", "GetSelectedColumns", ""},
    {"Table", "IsRowSelected", "i"},
    {"Table", "IsColumnSelected", "i"},
    {"Table", "IsSelected", "ii"},
    {"Table", "AddRowSelection", "i"},
    {"Table", "AddColumnSelection", "i"},
    {"Table", "RemoveRowSelection", "i"},
    {"Table", "RemoveColumnSelection", "i"},
    {"Table", "GetRowColumnExtentsAtIndex", "i"},
    {"TableCell", "GetRowColumnSpan", ""},
    {"TableCell", "GetColumnHeaderCells", ""},
    {"TableCell", "GetRowHeaderCells", ""},
    {"Selection", "GetSelectedChild", "i"},
    {"Selection", "SelectChild", "i"},
    {"Selection", "DeselectSelectedChild", "i"},
    {"Selection", "IsChildSelected", "i"},
    {"Selection", "SelectAll", ""},
    {"Selection", "ClearSelection", ""},
    {"Selection", "DeselectChild", "i"},
};

struct Property
{
    const char *interface;
    const char *name;
    bool writable;
};

constexpr Property ProtocolProperties[] = {
    {"Accessible", "Name", false},
    {"Accessible", "Description", false},
    {"Accessible", "Parent", false},
    {"Accessible", "ChildCount", false},
    {"Accessible", "Locale", false},
    {"Accessible", "AccessibleId", false},
    {"Accessible", "HelpText", false},
    {"Application", "ToolkitName", false},
    {"Application", "Version", false},
    {"Application", "AtspiVersion", false},
    {"Application", "Id", true},
    {"Action", "NActions", false},
    {"Text", "CharacterCount", false},
    {"Text", "CaretOffset", false},
    {"Value", "MinimumValue", false},
    {"Value", "MaximumValue", false},
    {"Value", "MinimumIncrement", false},
    {"Value", "CurrentValue", true},
    {"Value", "Text", false},
    {"Table", "NRows", false},
    {"Table", "NColumns", false},
    {"Table", "Caption", false},
    {"Table", "Summary", false},
    {"Table", "NSelectedRows", false},
    {"Table", "NSelectedColumns", false},
    {"TableCell", "ColumnSpan", false},
    {"TableCell", "Position", false},
    {"TableCell", "RowSpan", false},
    {"TableCell", "Table", false},
    {"Selection", "NSelectedChildren", false},
};

// The AT-SPI interface's short name ("Table" for "org.a11y.atspi.Table"), or
// an empty string for any other interface.
QString ShortName(const QString &interface)
{
    return interface.startsWith(AtSpiPrefix) ? interface.mid(AtSpiPrefix.size()) : QString();
}

const Member *FindMember(const QString &interface, const QString &name)
{
    for (const Member &member : ProtocolMembers)
        if (interface == QLatin1String(member.interface) && name == QLatin1String(member.name))
            return &member;
    return nullptr;
}

const Property *FindProperty(const QString &interface, const QString &name)
{
    for (const Property &property : ProtocolProperties)
        if (interface == QLatin1String(property.interface) && name == QLatin1String(property.name))
            return &property;
    return nullptr;
}

// The accessible object at an object path, as Qt's bridge finds it.
QAccessibleInterface *InterfaceAt(const QString &path)
{
    QAccessibleInterface *iface = nullptr;
    if (path == RootPath) {
        iface = QAccessible::queryAccessibleInterface(qApp);
    } else if (path.startsWith(AccessiblePath + QLatin1Char('/'))) {
        const QString id = path.mid(AccessiblePath.size() + 1);
        bool ok = false;
        const QAccessible::Id number = id.toUInt(&ok);
        if (ok && !id.contains(QLatin1Char('/')))
            iface = QAccessible::accessibleInterface(number);
    }
    return iface && iface->isValid() ? iface : nullptr;
}

QString PathOf(QAccessibleInterface *iface)
{
    if (!iface || !iface->isValid())
        return NullPath;
    if (iface->role() == QAccessible::Application)
        return RootPath;
    return AccessiblePath + QLatin1Char('/') + QString::number(QAccessible::uniqueId(iface));
}

// What a request asks for, as Qt's bridge reads it: for a call of
// org.freedesktop.DBus.Properties, the AT-SPI interface is its first
// argument and Qt calls the member Get, Set or GetAll + its second one.
struct Request
{
    const QDBusMessage &message;
    QAccessibleInterface *iface; // null where Qt finds no object at the path
    bool properties;
    QString interface; // short AT-SPI name, or empty
    QString member;    // the member named in the header
    QString property;  // for Properties.Get and Set: the property's name
    QVariantList args;

    int Int(int n) const { return args.value(n).toInt(); }
    bool Calls(const char *anInterface, std::initializer_list<const char *> members) const
    {
        if (properties || interface != QLatin1String(anInterface))
            return false;
        for (const char *name : members)
            if (member == QLatin1String(name))
                return true;
        return false;
    }
};

// What the filter does with a request.
struct Outcome
{
    enum Kind {
        Pass,         // Qt answers it
        Refuse,       // a D-Bus error answers it
        AnswerGetAll, // the filter answers Properties.GetAll, Qt never sees it
        AnswerAfterQt // Qt handles it, the filter sends the (empty) answer
    };
    Kind kind = Pass;
    QDBusError::ErrorType error = QDBusError::InvalidArgs;
    QString why;
};

Outcome Refuse(QDBusError::ErrorType error, const QString &why)
{
    return {Outcome::Refuse, error, why};
}

// The text offsets and ranges of an object with text.
bool IsOffset(QAccessibleInterface *iface, int offset)
{
    return offset >= 0 && offset <= iface->textInterface()->characterCount();
}

// The guards, one for each fault of the table below. Each looks only at the
// requests of its fault and passes on everything else.

Outcome PropertiesWithoutName(const Request &request)
{
    if (!request.properties || !request.iface || request.args.size() >= 2)
        return {};
    if (request.member == QLatin1String("GetAll") &&
        request.message.signature() == QLatin1String("s"))
        return {Outcome::AnswerGetAll, {}, {}};
    return Refuse(QDBusError::InvalidArgs,
                  QStringLiteral("an interface and a property name are needed"));
}

Outcome ProtocolSignature(const Request &request)
{
    QString wanted;
    if (request.properties) {
        if (request.member == QLatin1String("Get"))
            wanted = QStringLiteral("ss");
        else if (request.member == QLatin1String("Set"))
            wanted = QStringLiteral("ssv");
        else if (request.member == QLatin1String("GetAll"))
            wanted = QStringLiteral("s");
        else
            return {};
    } else if (const Member *member = FindMember(request.interface, request.member)) {
        wanted = QLatin1String(member->signature);
    } else {
        return {};
    }
    if (request.message.signature() == wanted)
        return {};
    return Refuse(QDBusError::InvalidArgs,
                  QStringLiteral("expected arguments of type '%1'").arg(wanted));
}

Outcome NotAProperty(const Request &request)
{
    if (!request.properties || request.member == QLatin1String("GetAll"))
        return {};
    if (request.member != QLatin1String("Get") && request.member != QLatin1String("Set"))
        return Refuse(QDBusError::UnknownMethod, QStringLiteral("no such member"));
    if (request.interface.isEmpty() || FindProperty(request.interface, request.property))
        return {};
    return Refuse(QDBusError::UnknownProperty,
                  QStringLiteral("no property %1").arg(request.property));
}

Outcome SetterCalledAsMethod(const Request &request)
{
    if (request.properties || !request.member.startsWith(QLatin1String("Set")) ||
        FindMember(request.interface, request.member) ||
        !FindProperty(request.interface, request.member.mid(3)))
        return {};
    return Refuse(QDBusError::UnknownMethod,
                  QStringLiteral("%1 is a property").arg(request.member.mid(3)));
}

Outcome TableOfACell(const Request &request)
{
    if (request.interface != QLatin1String("Table") || !request.iface ||
        request.iface->tableInterface())
        return {};
    return Refuse(QDBusError::UnknownInterface, QStringLiteral("the object is no table"));
}

Outcome CellThatDoesNotExist(const Request &request)
{
    if (!request.iface || !request.iface->tableInterface())
        return {};
    QAccessibleTableInterface *table = request.iface->tableInterface();
    auto isCell = [table](qint64 row, qint64 column) {
        if (row < 0 || column < 0 || row >= table->rowCount() || column >= table->columnCount())
            return false;
        QAccessibleInterface *cell = table->cellAt(int(row), int(column));
        return cell && cell->tableCellInterface();
    };
    bool exists = true;
    if (request.Calls("Table", {"GetRowExtentAt", "GetColumnExtentAt", "IsSelected"})) {
        exists = isCell(request.Int(0), request.Int(1));
    } else if (request.Calls("Table", {"GetRowColumnExtentsAtIndex"})) {
        const qint64 index = request.Int(0);
        const int columns = table->columnCount();
        exists = columns > 0 && index >= 0 && isCell(index / columns, index % columns);
    }
    return exists ? Outcome{} : Refuse(QDBusError::InvalidArgs, QStringLiteral("no such cell"));
}

Outcome TableWithoutColumns(const Request &request)
{
    if (!request.Calls("Table", {"GetRowAtIndex"}) || !request.iface ||
        !request.iface->tableInterface() || request.iface->tableInterface()->columnCount() > 0)
        return {};
    return Refuse(QDBusError::InvalidArgs, QStringLiteral("the table has no columns"));
}

Outcome EditingWithoutEditableText(const Request &request)
{
    if (request.interface != QLatin1String("EditableText") || !request.iface ||
        (request.iface->editableTextInterface() && request.iface->textInterface()))
        return {};
    return Refuse(QDBusError::UnknownInterface, QStringLiteral("the object has no editable text"));
}

Outcome InsertTextLength(const Request &request)
{
    if (!request.Calls("EditableText", {"InsertText"}))
        return {};
    const int length = request.Int(2);
    return length >= 0 && length <= request.args.value(1).toString().size()
               ? Outcome{}
               : Refuse(QDBusError::InvalidArgs, QStringLiteral("length out of range"));
}

Outcome ApplicationIdUnanswered(const Request &request)
{
    if (!request.properties || request.member != QLatin1String("Set") ||
        request.interface != QLatin1String("Application") ||
        request.property != QLatin1String("Id") || request.message.path() != RootPath)
        return {};
    return {Outcome::AnswerAfterQt, {}, {}};
}

Outcome RangeExtentsOfEveryCharacter(const Request &request)
{
    if (!request.Calls("Text", {"GetRangeExtents"}) || !request.iface ||
        !request.iface->textInterface())
        return {};
    const int start = request.Int(0);
    const int end = request.Int(1);
    return IsOffset(request.iface, start) && IsOffset(request.iface, end) && start <= end
               ? Outcome{}
               : Refuse(QDBusError::InvalidArgs, QStringLiteral("range out of the text"));
}

// Qt splits each "name:value" attribute of the text and reads both halves.
Outcome AttributesWithoutValue(const Request &request, std::initializer_list<const char *> members)
{
    if (!request.Calls("Text", members) || !request.iface || !request.iface->textInterface())
        return {};
    int start = 0, end = 0;
    const QStringList attributes = request.iface->textInterface()
                                       ->attributes(request.Int(0), &start, &end)
                                       .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &attribute : attributes)
        if (attribute.split(QLatin1Char(':'), Qt::SkipEmptyParts).size() < 2)
            return Refuse(QDBusError::Failed,
                          QStringLiteral("the text's attributes cannot be read"));
    return {};
}

Outcome AttributeRunWithoutValue(const Request &request)
{
    return AttributesWithoutValue(request, {"GetAttributes", "GetAttributeRun"});
}

Outcome AttributeValueWithoutValue(const Request &request)
{
    return AttributesWithoutValue(request, {"GetAttributeValue"});
}

Outcome OffsetAtPointWithoutWindow(const Request &request)
{
    if (!request.Calls("Text", {"GetOffsetAtPoint"}) || !request.iface ||
        !request.iface->textInterface() || request.args.value(2).toUInt() != 1 ||
        request.iface->window())
        return {};
    return Refuse(QDBusError::InvalidArgs, QStringLiteral("the object has no window"));
}

// The Qt versions that have a fault, as far as they are known: the first
// and the last version seen with it, and the first seen without it (0 while
// none is). Between the last with it and the first without it nobody has
// looked: the guard stays in force there.
struct Versions
{
    int first;
    int last;
    int fixed;
};

// One of Qt's faults.
struct Fault
{
    const char *requests;
    const char *wrong;
    Versions versions;
    const char *upstream;
    Outcome (*guard)(const Request &);

    bool Applies() const { return versions.fixed == 0 || RunningQt() < versions.fixed; }
};

// The Qt versions the table has been checked against, Debian 12's and
// Debian 13's (also Ubuntu 24.04's 6.4.2).
constexpr int Qt642 = QT_VERSION_CHECK(6, 4, 2);
constexpr int Qt682 = QT_VERSION_CHECK(6, 8, 2);
// Still there in the newest version checked.
constexpr Versions Still{Qt642, Qt682, 0};

// Qt's faults, from the sources of Qt 6.4.2 and 6.8.2 and from what the
// accessibility fuzz test (tests/platform/tst_accessibilityfuzz.cpp) found
// with the bridge alone. The guards run in this order.
const std::array<Fault, 14> Faults{{
    {"any member of org.freedesktop.DBus.Properties with fewer than two arguments, "
     "Properties.GetAll among them",
     "AtSpiAdaptor::handleMessage reads the first two arguments of every Properties call, as "
     "interface and property name, without counting them: it reads past the end of the "
     "argument list and crashes; GetAll, which has one argument, is never answered right "
     "(`gdbus introspect` asks for it). GetAll is answered here with the properties that the "
     "running Qt describes, each with the value its Get gives",
     Still, "no report known", PropertiesWithoutName},
    {"every member of the protocol, with arguments of other types or of another number",
     "the interface handlers read the arguments they expect without looking at the "
     "message's signature: too few arguments read past the end of the list and crash",
     Still, "no report known", ProtocolSignature},
    {"Properties.Get and Set of a name that is no property of the interface, and the "
     "members that Properties does not have",
     "Qt calls the handler's member named by the Properties member + the second argument "
     "(\"Get\" + name), so that a property request, or Properties.Ge(\"tChildAtIndex\"), "
     "reaches any method with the property request's arguments: a method that reads more of "
     "them (Component.GetAccessibleAtPoint, SetExtents) reads past the end and crashes",
     Still, "no report known", NotAProperty},
    {"Set + a property's name called as a method (Application.SetId, "
     "Value.SetCurrentValue)",
     "Qt takes the value from a third argument, as if the call had come through "
     "Properties.Set, and reads past the end of the list",
     Still, "no report known", SetterCalledAsMethod},
    {"the Table interface of an object that has a table cell interface and no table "
     "interface (a cell)",
     "AtSpiAdaptor::tableInterface lets such objects through and dereferences their null "
     "table interface",
     Still, "no report known", TableOfACell},
    {"Table.GetRowExtentAt, GetColumnExtentAt, IsSelected and GetRowColumnExtentsAtIndex of a "
     "cell that does not exist",
     "Qt dereferences QAccessibleTableInterface::cellAt() and its cell interface without "
     "checking either for null",
     {Qt642, Qt642, QT_VERSION_CHECK(6, 6, 2)},
     "fixed with QTBUG-119167 (\"Atspi.Table.get_row_column_extents_at_index can cause segfault\")",
     CellThatDoesNotExist},
    {"Table.GetRowAtIndex of a table without columns",
     "Qt takes a row header's row as the index modulo the column count: a division by zero", Still,
     "no report known", TableWithoutColumns},
    {"any member of EditableText on an object without editable text",
     "AtSpiAdaptor::editableTextInterface serves every object and edits a copy of its value "
     "with the offsets given: CutText and DeleteText with a negative length crash",
     Still, "no report known", EditingWithoutEditableText},
    {"EditableText.InsertText with a length other than that of the text given",
     "Qt cuts or pads the text to the length given, however large: gigabytes, and the "
     "caller gets no answer",
     Still, "no report known", InsertTextLength},
    {"Properties.Set of the application's Id",
     "AtSpiAdaptor::applicationInterface stores the id and never answers: the caller waits "
     "until its time-out. Qt still sees the request; the answer comes from here",
     Still, "no report known", ApplicationIdUnanswered},
    {"Text.GetRangeExtents of a range outside the text",
     "Qt asks for the extent of every character between start and end, however far apart", Still,
     "no report known", RangeExtentsOfEveryCharacter},
    {"Text.GetAttributes and GetAttributeRun where an attribute has no value",
     "Qt splits each \"name:value\" attribute and reads both halves unchecked",
     {Qt642, Qt642, Qt682},
     "no report known; the release that fixed it is not known",
     AttributeRunWithoutValue},
    {"Text.GetAttributeValue where an attribute has no value",
     "as for GetAttributes, in AtSpiAdaptor::getAttributeValue, which kept the unchecked read",
     Still, "no report known", AttributeValueWithoutValue},
    {"Text.GetOffsetAtPoint in window coordinates of an object without a window",
     "Qt adds the position of the object's QWindow without asking whether there is one",
     {Qt642, Qt642, Qt682},
     "no report known; the release that fixed it is not known",
     OffsetAtPointWithoutWindow},
}};

// The interfaces of an object as the running Qt describes them, each with
// the properties it declares; Qt's description is where its newer versions
// add what they serve.
QMap<QString, QStringList> DescribedInterfaces(const QString &xml)
{
    QMap<QString, QStringList> interfaces;
    QXmlStreamReader reader(QStringLiteral("<r>") + xml + QStringLiteral("</r>"));
    QString current;
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QString name = reader.attributes().value(QLatin1String("name")).toString();
        if (reader.name() == QLatin1String("interface")) {
            current = ShortName(name);
            if (!current.isEmpty())
                interfaces[current];
        } else if (reader.name() == QLatin1String("property") && !current.isEmpty()) {
            interfaces[current] << name;
        }
    }
    return interfaces;
}

class AtSpiRequestFilter : public QDBusVirtualObject
{
public:
    explicit AtSpiRequestFilter(QObject *parent) : QDBusVirtualObject(parent)
    {
        // Registered only now: QtDBus's type system costs start-up time and
        // memory that a run without accessibility does not need.
        qDBusRegisterMetaType<ObjectReference>();
    }

    // Qt's handler, once it has been found.
    QPointer<QDBusVirtualObject> target;
    // Objects among whose children Qt's handler is looked for.
    QList<QPointer<QObject>> candidates;

    bool FindTarget()
    {
        for (const QPointer<QObject> &candidate : std::as_const(candidates)) {
            if (!candidate)
                continue;
            const QObjectList children = candidate->children();
            for (QObject *child : children) {
                auto *handler = qobject_cast<QDBusVirtualObject *>(child);
                if (handler && handler != this) {
                    target = handler;
                    candidates.clear();
                    return true;
                }
            }
        }
        return false;
    }

    QString introspect(const QString &path) const override
    {
        return target ? target->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString interface = message.interface();
        // QtDBus answers Introspect itself, through introspect().
        if ((interface == IntrospectableInterface || interface.isEmpty()) &&
            message.member() == QLatin1String("Introspect"))
            return false;
        if (!target && !FindTarget())
            return Reject(message, connection, QDBusError::Failed,
                          QStringLiteral("accessibility is not ready"));

        const QVariantList args = message.arguments();
        const bool properties = interface == PropertiesInterface;
        const Request request{message,
                              InterfaceAt(message.path()),
                              properties,
                              ShortName(properties ? args.value(0).toString() : interface),
                              message.member(),
                              properties ? args.value(1).toString() : QString(),
                              args};
        for (const Fault &fault : Faults) {
            if (!fault.Applies())
                continue;
            const Outcome outcome = fault.guard(request);
            switch (outcome.kind) {
            case Outcome::Pass:
                continue;
            case Outcome::Refuse:
                return Reject(message, connection, outcome.error, outcome.why);
            case Outcome::AnswerGetAll:
                return GetAll(request, connection);
            case Outcome::AnswerAfterQt:
                m_applicationId = args.value(2).value<QDBusVariant>().variant().toInt();
                target->handleMessage(message, connection);
                connection.send(message.createReply());
                return true;
            }
        }
        // Qt declines some requests without an answer; the caller still gets one.
        if (!target->handleMessage(message, connection))
            return Reject(message, connection, QDBusError::NotSupported);
        return true;
    }

private:
    bool Reject(const QDBusMessage &message, const QDBusConnection &connection,
                QDBusError::ErrorType type, const QString &why = QString())
    {
        QString text =
            QStringLiteral("%1.%2 (%3) on %4")
                .arg(message.interface(), message.member(), message.signature(), message.path());
        if (!why.isEmpty())
            text += QStringLiteral(": ") + why;
        connection.send(message.createErrorReply(type, text));
        return true;
    }

    // Properties.GetAll, with what Get gives for each property that the
    // running Qt describes for the object: of one interface, or of all of
    // them for an empty name.
    bool GetAll(const Request &request, const QDBusConnection &connection)
    {
        const QMap<QString, QStringList> described =
            DescribedInterfaces(target->introspect(request.message.path()));
        const QString wanted = request.args.value(0).toString();
        if (!wanted.isEmpty() && !described.contains(request.interface))
            return Reject(request.message, connection, QDBusError::UnknownInterface);
        QVariantMap values;
        for (auto it = described.cbegin(); it != described.cend(); ++it) {
            if (!wanted.isEmpty() && it.key() != request.interface)
                continue;
            for (const QString &name : it.value()) {
                const QVariant value = Value(request.iface, it.key(), name, connection);
                if (value.isValid())
                    values.insert(name, value);
            }
        }
        connection.send(request.message.createReply(values));
        return true;
    }

    // A property's value as Qt's Get gives it; invalid for a property that
    // the filter cannot read, which GetAll then leaves out.
    QVariant Value(QAccessibleInterface *iface, const QString &interface, const QString &name,
                   const QDBusConnection &connection) const
    {
        auto reference = [&connection](const QString &path) {
            return QVariant::fromValue(
                ObjectReference{connection.baseService(), QDBusObjectPath(path)});
        };
        auto is = [&](const char *anInterface, const char *property) {
            return interface == QLatin1String(anInterface) && name == QLatin1String(property);
        };
        if (is("Accessible", "Name"))
            return iface->text(QAccessible::Name);
        if (is("Accessible", "Description"))
            return iface->text(QAccessible::Description);
        if (is("Accessible", "HelpText"))
            return iface->text(QAccessible::Help);
        if (is("Accessible", "ChildCount"))
            return iface->childCount();
        if (is("Accessible", "Parent"))
            return reference(PathOf(iface->parent()));
        if (is("Application", "ToolkitName"))
            return QStringLiteral("Qt");
        if (is("Application", "Version"))
            return QString::fromLatin1(qVersion());
        if (is("Application", "Id"))
            return m_applicationId;
        if (is("Action", "NActions"))
            return int(ActionNames(iface).size());
        if (QAccessibleTextInterface *text = iface->textInterface()) {
            if (is("Text", "CharacterCount"))
                return text->characterCount();
            if (is("Text", "CaretOffset"))
                return text->cursorPosition();
        }
        if (QAccessibleValueInterface *value = iface->valueInterface()) {
            if (is("Value", "MinimumValue"))
                return value->minimumValue().toDouble();
            if (is("Value", "MaximumValue"))
                return value->maximumValue().toDouble();
            if (is("Value", "MinimumIncrement"))
                return value->minimumStepSize().toDouble();
            if (is("Value", "CurrentValue"))
                return value->currentValue().toDouble();
        }
        if (QAccessibleTableInterface *table = iface->tableInterface()) {
            if (is("Table", "NRows"))
                return table->rowCount();
            if (is("Table", "NColumns"))
                return table->columnCount();
            if (is("Table", "Caption"))
                return reference(PathOf(table->caption()));
            if (is("Table", "Summary"))
                return reference(PathOf(table->summary()));
            if (is("Table", "NSelectedRows"))
                return table->selectedRowCount();
            if (is("Table", "NSelectedColumns"))
                return table->selectedColumnCount();
        }
        if (QAccessibleTableCellInterface *cell = iface->tableCellInterface()) {
            if (is("TableCell", "ColumnSpan"))
                return cell->columnExtent();
            if (is("TableCell", "RowSpan"))
                return cell->rowExtent();
            if (is("TableCell", "Position"))
                return QPoint(cell->rowIndex(), cell->columnIndex());
            if (is("TableCell", "Table")) {
                QAccessibleInterface *table = cell->table();
                if (table && table->tableInterface())
                    return reference(PathOf(table));
            }
        }
        return {};
    }

    // The actions that Qt's bridge lists for an object.
    static QStringList ActionNames(QAccessibleInterface *iface)
    {
        QStringList names;
        if (QAccessibleActionInterface *actions = iface->actionInterface())
            names = actions->actionNames();
        if (iface->valueInterface()) {
            for (const QString &step : {QAccessibleActionInterface::increaseAction(),
                                        QAccessibleActionInterface::decreaseAction()})
                if (!names.contains(step))
                    names << step;
        }
        return names;
    }

    int m_applicationId = 0;
};

// Puts the filter in place: before Qt's bridge registers its handler, so that
// the handler is never reachable from the bus on its own, or, should the
// bridge have come first, in its place.
class FilterInstaller : public QObject, public QAccessible::ActivationObserver
{
public:
    // The watch for the bridge begins when accessibility comes on, which Qt's
    // bridge announces just before it creates its objects. Without a screen
    // reader that never happens, and no event of the run passes through here.
    explicit FilterInstaller(QApplication *application) : QObject(application)
    {
        QAccessible::installActivationObserver(this);
    }
    ~FilterInstaller() override { QAccessible::removeActivationObserver(this); }

    void accessibilityActiveChanged(bool active) override
    {
        if (active && !m_watching) {
            m_watching = true;
            qApp->installEventFilter(this);
        }
    }

protected:
    // Qt's bridge gives no signal when it registers. It connects to the bus
    // and then creates its objects one by one; each creation sends its
    // parent a ChildAdded event, the first of them before the handler is
    // registered.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Registering an object creates objects of QtDBus's own, whose events
        // arrive here while QtDBus holds its lock.
        if (event->type() != QEvent::ChildAdded || m_registering)
            return false;
        if (!m_registered) {
            QDBusConnection bus(BridgeConnection);
            if (!bus.isConnected())
                return false;
            m_registering = true;
            if (!m_filter)
                m_filter = new AtSpiRequestFilter(parent());
            if (QObject *present = bus.objectRegisteredAt(AccessiblePath)) {
                m_filter->target = qobject_cast<QDBusVirtualObject *>(present);
                bus.unregisterObject(AccessiblePath);
            }
            m_registered =
                bus.registerVirtualObject(AccessiblePath, m_filter, QDBusConnection::SubPath);
            m_registering = false;
            if (!m_registered)
                return false;
            QTimer::singleShot(0, this, [this] { Done(); });
        }
        // Qt's bridge is an object of its own, outside every widget's tree.
        if (!watched->isWidgetType() && !watched->parent() &&
            !m_filter->candidates.contains(watched) && m_filter->candidates.size() < 64)
            m_filter->candidates << watched;
        return false;
    }

private:
    void Done()
    {
        if (m_filter->target || m_filter->FindTarget())
            qApp->removeEventFilter(this);
    }

    AtSpiRequestFilter *m_filter = nullptr;
    bool m_watching = false;
    bool m_registered = false;
    bool m_registering = false;
};

} // namespace

void InstallAtSpiRequestFilter()
{
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        new FilterInstaller(application);
}
