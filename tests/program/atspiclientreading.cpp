// Reading as a screen reader does: every child of both grids, and every
// property of every object, by Get and by GetAll.
#include "atspiclient.h"

#include <QCoreApplication>
#include <QDBusVariant>

namespace {

// Appends a D-Bus value to text, structures and arrays field by field.
void writeOut(const QDBusArgument &argument, QString &text)
{
    switch (argument.currentType()) {
    case QDBusArgument::StructureType:
        argument.beginStructure();
        text += QLatin1Char('(');
        while (!argument.atEnd())
            writeOut(argument, text);
        argument.endStructure();
        text += QLatin1Char(')');
        break;
    case QDBusArgument::ArrayType:
        argument.beginArray();
        text += QLatin1Char('[');
        while (!argument.atEnd())
            writeOut(argument, text);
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

// A property's value as Get gives it, in a form to compare.
// Structures (an object reference, a cell's position) are written out
// field by field, with their D-Bus signature.
QString comparable(const QVariant &value)
{
    if (!value.canConvert<QDBusArgument>())
        return value.toString();
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString text = argument.currentSignature() + QLatin1Char(':');
    writeOut(argument, text);
    return text;
}

} // namespace

// What the window shows in both grids, asked in the window's thread.
QList<QStringList> Client::shownGrids()
{
    QList<QStringList> expected;
    QMetaObject::invokeMethod(
        m_window, [this] { return expectedGrids(); }, Qt::BlockingQueuedConnection, &expected);
    return expected;
}

// Reads every child of every table; returns the first that differs from
// what the window showed, or an empty string.
QString Client::readTables(const QList<QStringList> &expected)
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
                callApp(target.path, Accessible, QStringLiteral("GetChildAtIndex"), {i});
            const QList<ObjectRef> refs = reply.arguments().isEmpty()
                                              ? QList<ObjectRef>()
                                              : references(reply.arguments().at(0));
            if (refs.isEmpty())
                return QStringLiteral("child %1 of %2 cannot be had").arg(i).arg(target.path);
            const QString path = refs.first().path.path();
            const QString name = propertyValue(path, Accessible, QStringLiteral("Name")).toString();
            const QDBusMessage role = callApp(path, Accessible, QStringLiteral("GetRoleName"));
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
bool Client::read()
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QList<QStringList> before = shownGrids();
        const QString wrong = readTables(before);
        if (shownGrids() != before)
            continue;
        ++readingPasses;
        if (!wrong.isEmpty())
            failure = wrong;
        return failure.isEmpty() && allPropertiesAgree();
    }
    failure = QStringLiteral("the grids kept changing while they were read");
    return false;
}

// GetAll must give what Get gives for each property, of every interface
// of every accessible object.
bool Client::allPropertiesAgree()
{
    for (const Target &target : std::as_const(targets)) {
        if (!target.accessible)
            continue;
        for (auto it = target.interfaces.cbegin(); it != target.interfaces.cend(); ++it) {
            if (it.value().properties.isEmpty())
                continue;
            // Read again when the texts changed in between (see read()).
            QString wrong;
            for (int attempt = 0; attempt < 3; ++attempt) {
                wrong = disagreement(target.path, it.key(), it.value().properties);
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

QString Client::disagreement(const QString &path, const QString &interface,
                             const QList<PropertyInfo> &properties)
{
    const QDBusMessage all = callApp(path, Properties, QStringLiteral("GetAll"), {interface});
    if (all.type() != QDBusMessage::ReplyMessage || all.arguments().isEmpty())
        return QStringLiteral("GetAll(%1) on %2: %3").arg(interface, path, all.errorMessage());
    const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().at(0));
    for (const PropertyInfo &property : properties) {
        const QString one = comparable(propertyValue(path, interface, property.name));
        const QString fromAll = comparable(values.value(property.name));
        if (!values.contains(property.name) || one != fromAll)
            return QStringLiteral("%1 %2.%3: Get gives '%4', GetAll '%5'")
                .arg(path, interface, property.name, one, fromAll);
    }
    return {};
}
