/*
 * Works out the answer to a GetAll request from two sources: the XML description names the
 * interfaces and their properties, and the accessible object gives the values. allProperties turns
 * the description into a map from short interface name to property names, narrows it to the
 * interface asked for, and reads the values one by one through propertyValue. Nothing is kept
 * between calls.
 */
#include "atspiguard/properties.h"

#include "atspiguard/faults.h"
#include "atspiguard/protocol.h"

#include <QAccessible>
#include <QDBusConnectionInterface>
#include <QPoint>
#include <QXmlStreamReader>

namespace AtSpi {

namespace {

// The interfaces of an object as the running Qt describes them, each with
// the properties it declares; Qt's description is where its newer versions
// add what they serve.
QMap<QString, QStringList> describedInterfaces(const QString &xml)
{
    QMap<QString, QStringList> interfaces;
    // An XML document may have just one top element; without the added root, several interface
    // elements side by side would be a parse error after the first.
    QXmlStreamReader reader(QStringLiteral("<r>") + xml + QStringLiteral("</r>"));
    QString current;
    // A parse error ends the loop, and what was read before it is still returned.
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QString name = reader.attributes().value(QLatin1String("name")).toString();
        if (reader.name() == QLatin1String("interface")) {
            // An empty short name clears current, so that interface's properties are skipped and
            // not added to the one before.
            current = shortName(name);
            // The bare lookup creates an empty entry, so that an interface without properties
            // still counts as described.
            if (!current.isEmpty())
                interfaces[current];
        } else if (reader.name() == QLatin1String("property") && !current.isEmpty()) {
            interfaces[current] << name;
        }
    }
    return interfaces;
}

// The actions that Qt's bridge lists for an object.
QStringList actionNames(QAccessibleInterface *iface)
{
    QStringList names;
    if (QAccessibleActionInterface *actions = iface->actionInterface())
        names = actions->actionNames();
    // An object with a value gets both step actions, even with no action interface. The check
    // keeps a listed one from counting twice: listing increase alone, it ends with two names.
    if (iface->valueInterface()) {
        for (const QString &step : {QAccessibleActionInterface::increaseAction(),
                                    QAccessibleActionInterface::decreaseAction()})
            if (!names.contains(step))
                names << step;
    }
    return names;
}

// A property's value as Qt's Get gives it; invalid for a property that the
// guard cannot read, which GetAll then leaves out.
QVariant propertyValue(QAccessibleInterface *iface, const QString &interface, const QString &name,
                       int applicationId, const QDBusConnection &connection)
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
    if (is("Accessible", "Parent")) {
        // Qt 6.11.2 names the desktop, the registry's root, as the
        // application's parent, as screen readers expect; 6.8.2 gave the null
        // object. The release between that changed it is not known.
        if (iface->role() == QAccessible::Application &&
            runningQt() >= QT_VERSION_CHECK(6, 11, 0)) {
            // An error reply, as when the registry has no owner, converts to an empty string.
            const QString registry =
                connection.interface()->serviceOwner(QStringLiteral("org.a11y.atspi.Registry"));
            return QVariant::fromValue(ObjectReference{registry, QDBusObjectPath(rootPath)});
        }
        return reference(pathOf(iface->parent()));
    }
    if (is("Application", "ToolkitName"))
        return QStringLiteral("Qt");
    if (is("Application", "Version"))
        return QString::fromLatin1(qVersion());
    if (is("Application", "Id"))
        return applicationId;
    // QtDBus picks the wire type from the C++ type: a 64-bit size() would go out as an int64.
    if (is("Action", "NActions"))
        return int(actionNames(iface).size());
    if (QAccessibleTextInterface *text = iface->textInterface()) {
        if (is("Text", "CharacterCount"))
            return text->characterCount();
        if (is("Text", "CaretOffset"))
            return text->cursorPosition();
    }
    if (QAccessibleValueInterface *value = iface->valueInterface()) {
        // The value interface gives QVariants of varying types; an int 5 goes out as the double
        // 5.0.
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
            return reference(pathOf(table->caption()));
        if (is("Table", "Summary"))
            return reference(pathOf(table->summary()));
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
        // The row goes into x and the column into y: row 2, column 5 gives QPoint(2, 5).
        if (is("TableCell", "Position"))
            return QPoint(cell->rowIndex(), cell->columnIndex());
        if (is("TableCell", "Table")) {
            QAccessibleInterface *table = cell->table();
            // Without a table behind the cell, control falls through to the invalid value and the
            // property is left out.
            if (table && table->tableInterface())
                return reference(pathOf(table));
        }
    }
    return {};
}

} // namespace

// request.iface must not be null, as propertyValue dereferences it unchecked. An interface missing
// from the description gives nullopt; an empty map means it is described but has nothing readable.
std::optional<QVariantMap> allProperties(const Request &request, const QString &description,
                                         int applicationId, const QDBusConnection &connection)
{
    const QMap<QString, QStringList> described = describedInterfaces(description);
    const QString wanted = request.args.value(0).toString();
    if (!wanted.isEmpty() && !described.contains(request.interface))
        return std::nullopt;
    QVariantMap values;
    // With an empty interface name, all interfaces share one flat map. QMap iterates in key order,
    // so a name readable in two interfaces keeps the later one's value.
    for (auto it = described.cbegin(); it != described.cend(); ++it) {
        if (!wanted.isEmpty() && it.key() != request.interface)
            continue;
        for (const QString &name : it.value()) {
            const QVariant value =
                propertyValue(request.iface, it.key(), name, applicationId, connection);
            if (value.isValid())
                values.insert(name, value);
        }
    }
    return values;
}

} // namespace AtSpi
