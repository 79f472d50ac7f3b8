#include "atspiguard/guards.h"

#include "atspiguard/protocol.h"

#include <QAccessible>
#include <QDBusMessage>

// Qt's faults, from the sources of Qt 6.4.2, 6.8.2 and 6.11.2 and from what
// the accessibility fuzz test (tests/platform/tst_accessibilityfuzz.cpp)
// found with each guard out of force. "Still in 6.11.2": the newest Qt the
// table has been checked against.

namespace AtSpi {

namespace {

// The text offsets and ranges of an object with text.
bool isOffset(QAccessibleInterface *iface, int offset)
{
    return offset >= 0 && offset <= iface->textInterface()->characterCount();
}

// Whether the table has a cell at the row and column.
bool isCell(QAccessibleTableInterface *table, qint64 row, qint64 column)
{
    if (row < 0 || column < 0 || row >= table->rowCount() || column >= table->columnCount())
        return false;
    QAccessibleInterface *cell = table->cellAt(int(row), int(column));
    return cell && cell->tableCellInterface();
}

// Qt splits each "name:value" attribute of the text and reads both halves
// unchecked.
Outcome anAttributeWithoutValue(const Request &request)
{
    if (!request.iface || !request.iface->textInterface())
        return {};
    int start = 0, end = 0;
    const QStringList attributes = request.iface->textInterface()
                                       ->attributes(request.intArgument(0), &start, &end)
                                       .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &attribute : attributes)
        if (attribute.split(QLatin1Char(':'), Qt::SkipEmptyParts).size() < 2)
            return refuse(QDBusError::Failed,
                          QStringLiteral("the text's attributes cannot be read"));
    return {};
}

} // namespace

// AtSpiAdaptor::handleMessage reads the first two arguments of every
// Properties call, as interface and property name, without counting them;
// GetAll, which has one argument, is never answered right (`gdbus
// introspect` asks for it). It is answered here with the properties that the
// running Qt describes, each with the value its Get gives. Still in 6.11.2;
// no report known.
Outcome getAllUnanswered(const Request &request)
{
    if (!request.iface || request.args.size() >= 2 ||
        request.message.signature() != QLatin1String("s"))
        return {};
    return {Outcome::AnswerGetAll, {}, {}};
}

// Any other member of Properties with fewer than two arguments: Qt reads past
// the end of the argument list and crashes. Seen in 6.8.2; gone in 6.11.2,
// which counts the arguments and declines the request; no report known, nor
// the release that fixed it.
Outcome propertiesWithoutName(const Request &request)
{
    if (!request.iface || request.args.size() >= 2)
        return {};
    return refuse(QDBusError::InvalidArgs,
                  QStringLiteral("an interface and a property name are needed"));
}

// Every member of the protocol, with arguments of other types or of another
// number: the interface handlers read the arguments they expect without
// looking at the message's signature, and too few arguments read past the
// end of the list and crash. Still in 6.11.2; no report known.
Outcome protocolSignature(const Request &request)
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
    } else if (const Member *member = findMember(request.interface, request.member)) {
        wanted = QLatin1String(member->signature);
    } else {
        return {};
    }
    if (request.message.signature() == wanted)
        return {};
    return refuse(QDBusError::InvalidArgs,
                  QStringLiteral("expected arguments of type '%1'").arg(wanted));
}

// Properties.Get and Set of a name that is no property of the interface, and
// the members that Properties does not have: Qt calls the handler's member
// named by the Properties member + the second argument ("Get" + name), so
// that a property request, or Properties.Ge("tChildAtIndex"), reaches any
// method with the property request's arguments, and a method that reads more
// of them (Component.GetAccessibleAtPoint, SetExtents) reads past the end and
// crashes. Still in 6.11.2; no report known.
Outcome notAProperty(const Request &request)
{
    if (request.member == QLatin1String("GetAll"))
        return {};
    if (request.member != QLatin1String("Get") && request.member != QLatin1String("Set"))
        return refuse(QDBusError::UnknownMethod, QStringLiteral("no such member"));
    if (request.interface.isEmpty() || findProperty(request.interface, request.property))
        return {};
    return refuse(QDBusError::UnknownProperty,
                  QStringLiteral("no property %1").arg(request.property));
}

// Set + a property's name called as a method (Application.SetId,
// Value.SetCurrentValue): Qt takes the value from a third argument, as if the
// call had come through Properties.Set, and reads past the end of the list.
// Still in 6.11.2; no report known.
Outcome setterCalledAsMethod(const Request &request)
{
    if (!request.member.startsWith(QLatin1String("Set")) ||
        findMember(request.interface, request.member) ||
        !findProperty(request.interface, request.member.mid(3)))
        return {};
    return refuse(QDBusError::UnknownMethod,
                  QStringLiteral("%1 is a property").arg(request.member.mid(3)));
}

// The Table interface of an object that has a table cell interface and no
// table interface (a cell): AtSpiAdaptor::tableInterface lets such objects
// through and dereferences their null table interface. Still in 6.11.2; no
// report known.
Outcome tableOfACell(const Request &request)
{
    if (!request.iface || request.iface->tableInterface())
        return {};
    return refuse(QDBusError::UnknownInterface, QStringLiteral("the object is no table"));
}

// Table.GetRowExtentAt, GetColumnExtentAt and IsSelected of a cell that does
// not exist: Qt 6.4.2 dereferences QAccessibleTableInterface::cellAt() and
// its cell interface without checking either for null. Fixed in 6.6.2 with
// QTBUG-119167 ("Atspi.Table.get_row_column_extents_at_index can cause
// segfault").
Outcome cellThatDoesNotExist(const Request &request)
{
    if (!request.iface || !request.iface->tableInterface())
        return {};
    return isCell(request.iface->tableInterface(), request.intArgument(0), request.intArgument(1))
               ? Outcome{}
               : refuse(QDBusError::InvalidArgs, QStringLiteral("no such cell"));
}

// The same with Table.GetRowColumnExtentsAtIndex, by the cell's index, row by
// row. Fixed in 6.6.2 with QTBUG-119167 as well.
Outcome cellIndexThatDoesNotExist(const Request &request)
{
    if (!request.iface || !request.iface->tableInterface())
        return {};
    QAccessibleTableInterface *table = request.iface->tableInterface();
    const qint64 index = request.intArgument(0);
    const int columns = table->columnCount();
    return columns > 0 && index >= 0 && isCell(table, index / columns, index % columns)
               ? Outcome{}
               : refuse(QDBusError::InvalidArgs, QStringLiteral("no such cell"));
}

// Table.GetRowAtIndex of a table without columns: Qt takes a row header's row
// as the index modulo the column count, a division by zero. Still in 6.11.2;
// no report known.
Outcome tableWithoutColumns(const Request &request)
{
    if (!request.iface || !request.iface->tableInterface() ||
        request.iface->tableInterface()->columnCount() > 0)
        return {};
    return refuse(QDBusError::InvalidArgs, QStringLiteral("the table has no columns"));
}

// Any member of EditableText on an object without editable text:
// AtSpiAdaptor::editableTextInterface serves every object and edits a copy of
// its value with the offsets given, and CutText and DeleteText with a negative
// length crash. Still in 6.11.2; no report known.
Outcome editingWithoutEditableText(const Request &request)
{
    if (!request.iface ||
        (request.iface->editableTextInterface() && request.iface->textInterface()))
        return {};
    return refuse(QDBusError::UnknownInterface, QStringLiteral("the object has no editable text"));
}

// EditableText.InsertText with a length other than that of the text given:
// Qt cuts or pads the text to the length given, however large (gigabytes),
// and the caller gets no answer. Still in 6.11.2; no report known.
Outcome insertTextLength(const Request &request)
{
    const int length = request.intArgument(2);
    return length >= 0 && length <= request.args.value(1).toString().size()
               ? Outcome{}
               : refuse(QDBusError::InvalidArgs, QStringLiteral("length out of range"));
}

// Properties.Set of the application's Id: AtSpiAdaptor::applicationInterface
// stores the id and never answers, so that the caller waits until its
// time-out. Qt still sees the request; the answer comes from here. Still in
// 6.11.2; no report known.
Outcome applicationIdUnanswered(const Request &request)
{
    if (request.property != QLatin1String("Id") || request.message.path() != rootPath)
        return {};
    return {Outcome::AnswerAfterQt, {}, {}};
}

// Text.GetRangeExtents of a range outside the text: Qt asks for the extent of
// every character between start and end, however far apart. Still in 6.11.2;
// no report known.
Outcome rangeExtentsOfEveryCharacter(const Request &request)
{
    if (!request.iface || !request.iface->textInterface())
        return {};
    const int start = request.intArgument(0);
    const int end = request.intArgument(1);
    return isOffset(request.iface, start) && isOffset(request.iface, end) && start <= end
               ? Outcome{}
               : refuse(QDBusError::InvalidArgs, QStringLiteral("range out of the text"));
}

// Text.GetAttributes and GetAttributeRun where an attribute has no value:
// Qt 6.4.2 splits each "name:value" attribute and reads both halves
// unchecked. Gone in 6.8.2; no report known, nor the release that fixed it.
Outcome attributeRunWithoutValue(const Request &request)
{
    return anAttributeWithoutValue(request);
}

// Text.GetAttributeValue where an attribute has no value: as for
// GetAttributes, in AtSpiAdaptor::getAttributeValue, which kept the unchecked
// read. Still in 6.11.2; no report known.
Outcome attributeValueWithoutValue(const Request &request)
{
    return anAttributeWithoutValue(request);
}

// Text.GetOffsetAtPoint in window coordinates of an object without a window:
// Qt 6.4.2 adds the position of the object's QWindow without asking whether
// there is one. Gone in 6.8.2; no report known, nor the release that fixed
// it.
Outcome offsetAtPointWithoutWindow(const Request &request)
{
    if (!request.iface || !request.iface->textInterface() || request.args.value(2).toUInt() != 1 ||
        request.iface->window())
        return {};
    return refuse(QDBusError::InvalidArgs, QStringLiteral("the object has no window"));
}

} // namespace AtSpi
