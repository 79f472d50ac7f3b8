// The faults of Qt 6.4.2 (src/gui/accessible/linux/atspiadaptor.cpp) that
// the filter stands in front of, each of which ended the program:
// - AtSpiAdaptor::handleMessage reads a second argument of every
//   org.freedesktop.DBus.Properties call, as the property name of Get or Set;
//   GetAll and any call with fewer arguments read past the argument list.
//   It also turns Get of any name into a call of "Get" + name, a method.
// - The interface handlers (accessibleInterface, actionInterface,
//   tableInterface, textInterface, ...) read the arguments they expect
//   without looking at the message's signature: a call with too few
//   arguments reads past the list.
// - tableInterface dereferences cellAt() unchecked (GetRowExtentAt,
//   GetColumnExtentAt, IsSelected, GetRowColumnExtentsAtIndex), and works on
//   tableInterface() of any object that has a table cell interface, where
//   it is null.
// - editableTextInterface serves every object, with text or not, and edits
//   or pads a copy of its value with the offsets and length given (CutText,
//   DeleteText: crash; InsertText: gigabytes, no answer).
// - valueInterface takes the value of the SetCurrentValue method from a
//   third argument, which only Properties.Set has.
// - applicationInterface never answers Properties.Set of the application's
//   Id: the caller hangs until its time-out.
// Qt's table interfaces (src/widgets/accessible/itemviews.cpp) made an
// interface for any child index asked for; our grids have their own now
// (accessiblegrid.h).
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
#include <QPointer>
#include <QTimer>

#include <array>
#include <optional>

namespace {

// Where Qt's bridge lives: the name of its connection to the accessibility
// bus and the object paths of the AT-SPI protocol that it uses.
const QString BridgeConnection = QStringLiteral("a11y");
const QString AccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString NullPath = QStringLiteral("/org/a11y/atspi/null");

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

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

enum class Iface { Accessible, Application, Component, Action, Text, EditableText, Value, Table };

struct InterfaceName
{
    Iface iface;
    const char *name;
};

constexpr std::array<InterfaceName, 8> InterfaceNames{{
    {Iface::Accessible, "org.a11y.atspi.Accessible"},
    {Iface::Application, "org.a11y.atspi.Application"},
    {Iface::Component, "org.a11y.atspi.Component"},
    {Iface::Action, "org.a11y.atspi.Action"},
    {Iface::Text, "org.a11y.atspi.Text"},
    {Iface::EditableText, "org.a11y.atspi.EditableText"},
    {Iface::Value, "org.a11y.atspi.Value"},
    {Iface::Table, "org.a11y.atspi.Table"},
}};

std::optional<Iface> InterfaceFromName(const QString &name)
{
    for (const InterfaceName &entry : InterfaceNames)
        if (name == QLatin1String(entry.name))
            return entry.iface;
    return std::nullopt;
}

// What must hold of a request's arguments before Qt may see it.
enum class Check {
    None,
    ChildIndex,     // arg 0 is a child index
    TableIndex,     // arg 0 is a child index, and the table has columns
    TableCellIndex, // arg 0 is a data cell's index, counted row by row
    TableCell,      // args 0, 1 are a data cell's row and column
    TextOffset,     // arg 0 is an offset in the text
    TextBoundary,   // arg 0 an offset, arg 1 a boundary type
    TextRange,      // args 0, 1 are start and end offsets (end -1: the end)
    TextSelection,  // arg 0 is an existing selection
    TextSetSelection,
    TextAttributes, // arg 0 an offset, and the attributes there are well formed
    TextPoint,      // args 0, 1 a point, arg 2 the coordinate type
    TextInsert,     // arg 0 a position, arg 1 the text, arg 2 its length
    Answer,         // answered here, not by Qt
};

struct Method
{
    Iface iface;
    const char *member;
    const char *signature;
    Check check;
};

// The members that Qt's bridge implements, with the argument types that the
// AT-SPI protocol gives them. Qt reads whatever arguments it expects from
// the message, present or not: a member called with fewer arguments, or
// arguments of another type, makes it read past the end of the argument list.
constexpr Method Methods[] = {
    {Iface::Accessible, "GetChildAtIndex", "i", Check::ChildIndex},
    {Iface::Accessible, "GetChildren", "", Check::None},
    {Iface::Accessible, "GetIndexInParent", "", Check::None},
    {Iface::Accessible, "GetRelationSet", "", Check::None},
    {Iface::Accessible, "GetRole", "", Check::None},
    {Iface::Accessible, "GetRoleName", "", Check::None},
    {Iface::Accessible, "GetLocalizedRoleName", "", Check::None},
    {Iface::Accessible, "GetState", "", Check::None},
    {Iface::Accessible, "GetAttributes", "", Check::None},
    {Iface::Accessible, "GetApplication", "", Check::None},
    {Iface::Accessible, "GetInterfaces", "", Check::None},
    {Iface::Application, "GetLocale", "u", Check::None},
    {Iface::Component, "Contains", "iiu", Check::None},
    {Iface::Component, "GetAccessibleAtPoint", "iiu", Check::None},
    {Iface::Component, "GetExtents", "u", Check::None},
    {Iface::Component, "GetPosition", "u", Check::None},
    {Iface::Component, "GetSize", "", Check::None},
    {Iface::Component, "GetLayer", "", Check::None},
    {Iface::Component, "GetMDIZOrder", "", Check::None},
    {Iface::Component, "GrabFocus", "", Check::None},
    {Iface::Component, "GetAlpha", "", Check::None},
    {Iface::Component, "SetExtents", "iiiiu", Check::None},
    {Iface::Component, "SetPosition", "iiu", Check::None},
    {Iface::Component, "SetSize", "ii", Check::None},
    {Iface::Action, "GetDescription", "i", Check::None},
    {Iface::Action, "GetName", "i", Check::None},
    {Iface::Action, "GetKeyBinding", "i", Check::None},
    {Iface::Action, "GetActions", "", Check::None},
    {Iface::Action, "DoAction", "i", Check::None},
    {Iface::Text, "GetText", "ii", Check::TextRange},
    {Iface::Text, "SetCaretOffset", "i", Check::TextOffset},
    {Iface::Text, "GetTextBeforeOffset", "iu", Check::TextBoundary},
    {Iface::Text, "GetTextAtOffset", "iu", Check::TextBoundary},
    {Iface::Text, "GetTextAfterOffset", "iu", Check::TextBoundary},
    {Iface::Text, "GetCharacterAtOffset", "i", Check::TextOffset},
    {Iface::Text, "GetAttributeValue", "is", Check::TextAttributes},
    {Iface::Text, "GetAttributes", "i", Check::TextAttributes},
    {Iface::Text, "GetAttributeRun", "ib", Check::TextAttributes},
    {Iface::Text, "GetDefaultAttributes", "", Check::None},
    {Iface::Text, "GetDefaultAttributeSet", "", Check::None},
    {Iface::Text, "GetCharacterExtents", "iu", Check::TextOffset},
    {Iface::Text, "GetOffsetAtPoint", "iiu", Check::TextPoint},
    {Iface::Text, "GetNSelections", "", Check::None},
    {Iface::Text, "GetSelection", "i", Check::TextSelection},
    {Iface::Text, "AddSelection", "ii", Check::TextRange},
    {Iface::Text, "RemoveSelection", "i", Check::TextSelection},
    {Iface::Text, "SetSelection", "iii", Check::TextSetSelection},
    {Iface::Text, "GetRangeExtents", "iiu", Check::TextRange},
    {Iface::Text, "GetBoundedRanges", "iiiiuuu", Check::None},
    {Iface::EditableText, "SetTextContents", "s", Check::None},
    {Iface::EditableText, "InsertText", "isi", Check::TextInsert},
    {Iface::EditableText, "CopyText", "ii", Check::TextRange},
    {Iface::EditableText, "CutText", "ii", Check::TextRange},
    {Iface::EditableText, "DeleteText", "ii", Check::TextRange},
    {Iface::EditableText, "PasteText", "i", Check::TextOffset},
    // Qt reads the value of this form from a third argument, as if it had
    // come through Properties.Set: answered here.
    {Iface::Value, "SetCurrentValue", "d", Check::Answer},
    {Iface::Table, "GetAccessibleAt", "ii", Check::None},
    {Iface::Table, "GetIndexAt", "ii", Check::TableCell},
    {Iface::Table, "GetRowAtIndex", "i", Check::TableIndex},
    {Iface::Table, "GetColumnAtIndex", "i", Check::TableIndex},
    {Iface::Table, "GetRowDescription", "i", Check::None},
    {Iface::Table, "GetColumnDescription", "i", Check::None},
    {Iface::Table, "GetRowExtentAt", "ii", Check::TableCell},
    {Iface::Table, "GetColumnExtentAt", "ii", Check::TableCell},
    {Iface::Table, "GetRowHeader", "i", Check::None},
    {Iface::Table, "GetColumnHeader", "i", Check::None},
    {Iface::Table, "GetSelectedRows", "", Check::None},
    {Iface::Table, "GetSelectedColumns", "", Check::None},
    {Iface::Table, "IsRowSelected", "i", Check::None},
    {Iface::Table, "IsColumnSelected", "i", Check::None},
    {Iface::Table, "IsSelected", "ii", Check::TableCell},
    {Iface::Table, "AddRowSelection", "i", Check::None},
    {Iface::Table, "AddColumnSelection", "i", Check::None},
    {Iface::Table, "RemoveRowSelection", "i", Check::None},
    {Iface::Table, "RemoveColumnSelection", "i", Check::None},
    {Iface::Table, "GetRowColumnExtentsAtIndex", "i", Check::TableCellIndex},
};

struct Property
{
    Iface iface;
    const char *name;
    const char *signature;
    bool writable;
};

// The properties that Qt's bridge serves. Qt turns Properties.Get into a
// call of "Get" + name, so a name that is not a property would reach one of
// its methods with the property's name as the argument.
constexpr Property Properties[] = {
    {Iface::Accessible, "Name", "s", false},
    {Iface::Accessible, "Description", "s", false},
    {Iface::Accessible, "Parent", "(so)", false},
    {Iface::Accessible, "ChildCount", "i", false},
    {Iface::Application, "ToolkitName", "s", false},
    {Iface::Application, "Version", "s", false},
    {Iface::Application, "Id", "i", true},
    {Iface::Action, "NActions", "i", false},
    {Iface::Text, "CharacterCount", "i", false},
    {Iface::Text, "CaretOffset", "i", false},
    {Iface::Value, "MinimumValue", "d", false},
    {Iface::Value, "MaximumValue", "d", false},
    {Iface::Value, "MinimumIncrement", "d", false},
    {Iface::Value, "CurrentValue", "d", true},
    {Iface::Table, "NRows", "i", false},
    {Iface::Table, "NColumns", "i", false},
    {Iface::Table, "Caption", "(so)", false},
    {Iface::Table, "Summary", "(so)", false},
    {Iface::Table, "NSelectedRows", "i", false},
    {Iface::Table, "NSelectedColumns", "i", false},
};

const Method *FindMethod(Iface iface, const QString &member)
{
    for (const Method &method : Methods)
        if (method.iface == iface && member == QLatin1String(method.member))
            return &method;
    return nullptr;
}

const Property *FindProperty(Iface iface, const QString &name)
{
    for (const Property &property : Properties)
        if (property.iface == iface && name == QLatin1String(property.name))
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

// Whether the object offers the interface. Qt's handlers for EditableText and
// Table do not check this: they work on whatever object the path names and
// dereference the missing interface.
bool Offers(QAccessibleInterface *iface, Iface which, const QString &path)
{
    switch (which) {
    case Iface::Accessible:
    case Iface::Component:
    case Iface::Action:
        return true;
    case Iface::Application:
        return path == RootPath;
    case Iface::Text:
        return iface->textInterface();
    case Iface::EditableText:
        return iface->editableTextInterface() && iface->textInterface();
    case Iface::Value:
        return iface->valueInterface();
    case Iface::Table:
        return iface->tableInterface();
    }
    return false;
}

int IntArg(const QDBusMessage &message, int n)
{
    return message.arguments().at(n).toInt();
}

// The actions that Qt's bridge lists for an object.
QStringList ActionNames(QAccessibleInterface *iface)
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

// Returns an empty string when the request may go to Qt, or else why not.
QString Refusal(QAccessibleInterface *iface, const Method &method, const QDBusMessage &message)
{
    const QString outOfRange = QStringLiteral("argument out of range");
    QAccessibleTableInterface *table = iface->tableInterface();
    QAccessibleTextInterface *text = iface->textInterface();
    const int count = text ? text->characterCount() : 0;
    auto isOffset = [count](int offset) { return offset >= 0 && offset <= count; };
    switch (method.check) {
    case Check::None:
    case Check::Answer:
        return {};
    case Check::ChildIndex: {
        // Qt's item views make an interface for any index they are asked
        // for, past the last child too, and keep it for good.
        const int index = IntArg(message, 0);
        return index >= 0 && index < iface->childCount() ? QString() : outOfRange;
    }
    case Check::TableIndex: {
        // Qt takes a row header's row as the index modulo the column count.
        const int index = IntArg(message, 0);
        if (table->columnCount() <= 0)
            return QStringLiteral("the table has no columns");
        return index >= 0 && index < iface->childCount() ? QString() : outOfRange;
    }
    case Check::TableCellIndex: {
        // Qt dereferences cellAt() for the index's row and column unchecked.
        const qint64 index = IntArg(message, 0);
        const qint64 cells = qint64(table->rowCount()) * table->columnCount();
        if (index < 0 || index >= cells)
            return outOfRange;
        const int columns = table->columnCount();
        QAccessibleInterface *cell = table->cellAt(int(index / columns), int(index % columns));
        return cell && cell->tableCellInterface() ? QString() : outOfRange;
    }
    case Check::TableCell: {
        // Qt dereferences cellAt() and its cell interface unchecked.
        const int row = IntArg(message, 0);
        const int column = IntArg(message, 1);
        if (row < 0 || column < 0 || row >= table->rowCount() || column >= table->columnCount())
            return outOfRange;
        QAccessibleInterface *cell = table->cellAt(row, column);
        return cell && cell->tableCellInterface() ? QString() : outOfRange;
    }
    // Qt passes text offsets on unchecked; for a range it asks for the
    // extent of every character between start and end, however far apart.
    case Check::TextOffset:
        return isOffset(IntArg(message, 0)) ? QString() : outOfRange;
    case Check::TextBoundary:
        return isOffset(IntArg(message, 0)) && message.arguments().at(1).toUInt() <= 6 ? QString()
                                                                                       : outOfRange;
    case Check::TextRange: {
        const int start = IntArg(message, 0);
        const int end = IntArg(message, 1);
        return isOffset(start) && (end == -1 || (isOffset(end) && end >= start)) ? QString()
                                                                                 : outOfRange;
    }
    case Check::TextSelection: {
        const int n = IntArg(message, 0);
        return n >= 0 && n < text->selectionCount() ? QString() : outOfRange;
    }
    case Check::TextSetSelection: {
        const int n = IntArg(message, 0);
        const int start = IntArg(message, 1);
        const int end = IntArg(message, 2);
        return n >= 0 && n <= text->selectionCount() && isOffset(start) && isOffset(end) &&
                       start <= end
                   ? QString()
                   : outOfRange;
    }
    case Check::TextAttributes: {
        // Qt splits each "name:value" attribute and reads both halves.
        const int offset = IntArg(message, 0);
        if (!isOffset(offset))
            return outOfRange;
        int start = 0, end = 0;
        const QStringList attributes =
            text->attributes(offset, &start, &end).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &attribute : attributes)
            if (attribute.split(QLatin1Char(':'), Qt::SkipEmptyParts).size() < 2)
                return QStringLiteral("the text's attributes cannot be read");
        return {};
    }
    case Check::TextPoint:
        // Qt uses the object's window for window coordinates without asking
        // whether it has one.
        return message.arguments().at(2).toUInt() != 1 || iface->window()
                   ? QString()
                   : QStringLiteral("the object has no window");
    case Check::TextInsert: {
        // Qt cuts or pads the text to the length given, however large.
        const int length = IntArg(message, 2);
        return isOffset(IntArg(message, 0)) && length >= 0 &&
                       length <= message.arguments().at(1).toString().size()
                   ? QString()
                   : outOfRange;
    }
    }
    return {};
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
        return target && InterfaceAt(path) ? target->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString interface = message.interface();
        if (interface == IntrospectableInterface || interface.isEmpty()) {
            // QtDBus answers Introspect itself, through introspect().
            if (message.member() == QLatin1String("Introspect") && message.signature().isEmpty())
                return false;
            return Reject(message, connection, QDBusError::UnknownMethod);
        }
        if (!target && !FindTarget())
            return Reject(message, connection, QDBusError::Failed,
                          QStringLiteral("accessibility is not ready"));
        QAccessibleInterface *iface = InterfaceAt(message.path());
        if (!iface)
            return Reject(message, connection, QDBusError::UnknownObject);
        if (interface == PropertiesInterface)
            return HandleProperties(iface, message, connection);

        const std::optional<Iface> which = InterfaceFromName(interface);
        if (!which || !Offers(iface, *which, message.path()))
            return Reject(message, connection, QDBusError::UnknownInterface);
        const Method *method = FindMethod(*which, message.member());
        if (!method)
            return Reject(message, connection, QDBusError::UnknownMethod);
        if (message.signature() != QLatin1String(method->signature))
            return Reject(message, connection, QDBusError::InvalidArgs,
                          QStringLiteral("expected arguments of type '%1'")
                              .arg(QLatin1String(method->signature)));
        const QString refusal = Refusal(iface, *method, message);
        if (!refusal.isEmpty())
            return Reject(message, connection, QDBusError::InvalidArgs, refusal);
        if (method->check == Check::Answer) {
            iface->valueInterface()->setCurrentValue(message.arguments().at(0).toDouble());
            connection.send(message.createReply());
            return true;
        }
        return Forward(message, connection);
    }

private:
    bool Forward(const QDBusMessage &message, const QDBusConnection &connection)
    {
        // Qt declines some requests without an answer; the caller still gets one.
        if (!target->handleMessage(message, connection))
            return Reject(message, connection, QDBusError::NotSupported);
        return true;
    }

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

    bool HandleProperties(QAccessibleInterface *iface, const QDBusMessage &message,
                          const QDBusConnection &connection)
    {
        const QString member = message.member();
        const QString signature = message.signature();
        const QVariantList args = message.arguments();
        if (member == QLatin1String("GetAll") && signature == QLatin1String("s"))
            return GetAll(iface, args.at(0).toString(), message, connection);

        const bool get = member == QLatin1String("Get") && signature == QLatin1String("ss");
        const bool set = member == QLatin1String("Set") && signature == QLatin1String("ssv");
        if (!get && !set)
            return Reject(message, connection, QDBusError::UnknownMethod);
        const std::optional<Iface> which = InterfaceFromName(args.at(0).toString());
        if (!which || !Offers(iface, *which, message.path()))
            return Reject(message, connection, QDBusError::UnknownInterface);
        const Property *property = FindProperty(*which, args.at(1).toString());
        if (!property)
            return Reject(message, connection, QDBusError::UnknownProperty);
        if (set) {
            if (!property->writable)
                return Reject(message, connection, QDBusError::PropertyReadOnly);
            const QVariant value = args.at(2).value<QDBusVariant>().variant();
            const QMetaType wanted(*property->signature == 'i' ? QMetaType::Int
                                                               : QMetaType::Double);
            if (value.metaType() != wanted)
                return Reject(message, connection, QDBusError::InvalidSignature,
                              QStringLiteral("expected a value of type '%1'")
                                  .arg(QLatin1String(property->signature)));
            if (*which == Iface::Application) {
                // Qt's applicationInterface stores the id but never answers:
                // the caller would wait until its time-out.
                m_applicationId = value.toInt();
                Forward(message, connection);
                connection.send(message.createReply());
                return true;
            }
        }
        return Forward(message, connection);
    }

    // Qt's bridge handles Properties.GetAll as Get with a property name taken
    // from a second argument, which GetAll does not have: the answer comes
    // from here, with the values that Get gives.
    bool GetAll(QAccessibleInterface *iface, const QString &name, const QDBusMessage &message,
                const QDBusConnection &connection)
    {
        QVariantMap values;
        if (name.isEmpty()) {
            for (const InterfaceName &entry : InterfaceNames)
                if (Offers(iface, entry.iface, message.path()))
                    AddProperties(iface, entry.iface, connection, values);
        } else {
            const std::optional<Iface> which = InterfaceFromName(name);
            if (!which || !Offers(iface, *which, message.path()))
                return Reject(message, connection, QDBusError::UnknownInterface);
            AddProperties(iface, *which, connection, values);
        }
        connection.send(message.createReply(values));
        return true;
    }

    void AddProperties(QAccessibleInterface *iface, Iface which, const QDBusConnection &connection,
                       QVariantMap &values) const
    {
        auto reference = [&connection](QAccessibleInterface *object) {
            return QVariant::fromValue(
                ObjectReference{connection.baseService(), QDBusObjectPath(PathOf(object))});
        };
        switch (which) {
        case Iface::Accessible: {
            values.insert(QStringLiteral("Name"), iface->text(QAccessible::Name));
            values.insert(QStringLiteral("Description"), iface->text(QAccessible::Description));
            QAccessibleInterface *parent = iface->parent();
            values.insert(QStringLiteral("Parent"),
                          parent && parent->role() == QAccessible::Application
                              ? QVariant::fromValue(ObjectReference{connection.baseService(),
                                                                    QDBusObjectPath(RootPath)})
                              : reference(parent));
            values.insert(QStringLiteral("ChildCount"), iface->childCount());
            break;
        }
        case Iface::Application:
            values.insert(QStringLiteral("ToolkitName"), QStringLiteral("Qt"));
            values.insert(QStringLiteral("Version"), QString::fromLatin1(qVersion()));
            values.insert(QStringLiteral("Id"), m_applicationId);
            break;
        case Iface::Action:
            values.insert(QStringLiteral("NActions"), int(ActionNames(iface).size()));
            break;
        case Iface::Text:
            values.insert(QStringLiteral("CharacterCount"),
                          iface->textInterface()->characterCount());
            values.insert(QStringLiteral("CaretOffset"), iface->textInterface()->cursorPosition());
            break;
        case Iface::Value: {
            QAccessibleValueInterface *value = iface->valueInterface();
            values.insert(QStringLiteral("MinimumValue"), value->minimumValue().toDouble());
            values.insert(QStringLiteral("MaximumValue"), value->maximumValue().toDouble());
            values.insert(QStringLiteral("MinimumIncrement"), value->minimumStepSize().toDouble());
            values.insert(QStringLiteral("CurrentValue"), value->currentValue().toDouble());
            break;
        }
        case Iface::Table: {
            QAccessibleTableInterface *table = iface->tableInterface();
            values.insert(QStringLiteral("NRows"), table->rowCount());
            values.insert(QStringLiteral("NColumns"), table->columnCount());
            values.insert(QStringLiteral("Caption"), reference(table->caption()));
            values.insert(QStringLiteral("Summary"), reference(table->summary()));
            values.insert(QStringLiteral("NSelectedRows"), table->selectedRowCount());
            values.insert(QStringLiteral("NSelectedColumns"), table->selectedColumnCount());
            break;
        }
        case Iface::Component:
        case Iface::EditableText:
            break;
        }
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
