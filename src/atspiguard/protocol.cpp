/*
 * Translates between the AT-SPI names and paths used on the bus and Qt's accessible objects. Two
 * constant tables answer whether an interface has a given member or property; they are keyed by
 * short interface names, so a full name from a message goes through shortName first. interfaceAt
 * and pathOf are the two directions of one mapping: the root path stands for the application, and
 * the accessible path plus a decimal id for other objects. The stream operators give object
 * references their form on the wire.
 */
#include "atspiguard/protocol.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>

namespace AtSpi {

const QString bridgeConnection = QStringLiteral("a11y");
const QString accessiblePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// Stands for "no object" in replies, because D-Bus does not allow an empty object path.
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString introspectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

namespace {

// The final dot belongs to the prefix: cutting these 15 characters from "org.a11y.atspi.Table"
// leaves "Table".
const QString atSpiPrefix = QStringLiteral("org.a11y.atspi.");

// The members and properties of the interfaces that Qt's bridge serves, as
// at-spi2-core describes them.
constexpr Member protocolMembers[] = {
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

// Names repeat across the table, so a property is identified only by the pair: "Text" is an
// interface with its own rows and also a property of Value.
constexpr Property protocolProperties[] = {
    {"Accessible", "Name"},
    {"Accessible", "Description"},
    {"Accessible", "Parent"},
    {"Accessible", "ChildCount"},
    {"Accessible", "Locale"},
    {"Accessible", "AccessibleId"},
    {"Accessible", "HelpText"},
    {"Application", "ToolkitName"},
    {"Application", "Version"},
    {"Application", "AtspiVersion"},
    {"Application", "Id"},
    {"Action", "NActions"},
    {"Text", "CharacterCount"},
    {"Text", "CaretOffset"},
    {"Value", "MinimumValue"},
    {"Value", "MaximumValue"},
    {"Value", "MinimumIncrement"},
    {"Value", "CurrentValue"},
    {"Value", "Text"},
    {"Table", "NRows"},
    {"Table", "NColumns"},
    {"Table", "Caption"},
    {"Table", "Summary"},
    {"Table", "NSelectedRows"},
    {"Table", "NSelectedColumns"},
    {"TableCell", "ColumnSpan"},
    {"TableCell", "Position"},
    {"TableCell", "RowSpan"},
    {"TableCell", "Table"},
    {"Selection", "NSelectedChildren"},
};

} // namespace

// Writes the two strings inside one structure, which gives the type (so). Without the begin and
// end calls they would become two separate arguments.
QDBusArgument &operator<<(QDBusArgument &argument, const ObjectReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

// Must read the fields in the order in which the other operator writes them, since a D-Bus
// structure carries no field names.
const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

// The result is also empty for the bare prefix, so an empty string means that there is no AT-SPI
// interface to look up.
QString shortName(const QString &interface)
{
    return interface.startsWith(atSpiPrefix) ? interface.mid(atSpiPrefix.size()) : QString();
}

// Searches row by row for an exact, case-sensitive match of both names. The interface matters:
// GetAttributes has the signature "i" under Text but an empty one under Accessible. The result
// points into the constant table, so it stays valid for the whole run and the caller must not free
// it.
const Member *findMember(const QString &interface, const QString &name)
{
    for (const Member &member : protocolMembers)
        if (interface == QLatin1String(member.interface) && name == QLatin1String(member.name))
            return &member;
    return nullptr;
}

// Works like findMember, on the property table: "Table" with "NRows" finds a row, while
// "TableCell" with "NRows" gives null.
const Property *findProperty(const QString &interface, const QString &name)
{
    for (const Property &property : protocolProperties)
        if (interface == QLatin1String(property.interface) && name == QLatin1String(property.name))
            return &property;
    return nullptr;
}

QAccessibleInterface *interfaceAt(const QString &path)
{
    QAccessibleInterface *iface = nullptr;
    // The root path ends in a word, not a number, so it has to be handled before the id is parsed;
    // the application object answers for it.
    if (path == rootPath) {
        iface = QAccessible::queryAccessibleInterface(qApp);
    } else if (path.startsWith(accessiblePath + QLatin1Char('/'))) {
        // Skips the accessible path and the slash after it, so that ".../accessible/42" leaves
        // "42".
        const QString id = path.mid(accessiblePath.size() + 1);
        bool ok = false;
        // The conversion fails for an empty string, for other words and for numbers above
        // 4294967295; the result is then null. Only a single path component counts, so
        // ".../accessible/42/x" names no object either.
        const QAccessible::Id number = id.toUInt(&ok);
        if (ok && !id.contains(QLatin1Char('/')))
            iface = QAccessible::accessibleInterface(number);
    }
    // An interface can outlive the object it describes. Checking isValid here means that callers
    // get either a usable interface or null.
    return iface && iface->isValid() ? iface : nullptr;
}

QString pathOf(QAccessibleInterface *iface)
{
    // Validity is tested before the role is asked for, because an interface whose object is gone
    // must not be queried further.
    if (!iface || !iface->isValid())
        return nullPath;
    // The application goes by the root path instead of an id, matching the special case in
    // interfaceAt.
    if (iface->role() == QAccessible::Application)
        return rootPath;
    // uniqueId registers the interface with Qt if it has no id yet, so the path can later be
    // resolved by interfaceAt. An object with id 42 becomes ".../accessible/42".
    return accessiblePath + QLatin1Char('/') + QString::number(QAccessible::uniqueId(iface));
}

} // namespace AtSpi
