// The requests of the fuzz run: first every member and property of every
// object once, then random ones, valid and wrong, with values at the edges
// (zero, -1, the ends of the ranges, around the last child, empty and
// overlong strings).
#include "atspiclient.h"

#include <QDBusVariant>

#include <climits>
#include <limits>

namespace {

// Whether a request would end the run on purpose: the close button's
// action, as a user's click on it would.
bool closes(const Target &target, const QString &interface, const QString &member)
{
    // The three comparisons must all hold, so the button's other members are still requested. The
    // arguments play no part, so a DoAction with a wrong index is held back as well.
    return target.name == QLatin1String("Close") &&
           interface == QLatin1String("org.a11y.atspi.Action") &&
           member == QLatin1String("DoAction");
}

} // namespace

int Client::pick(int n)
{
    // Gives 0 to n - 1, both ends included. n must be at least 1, because a distribution from 0 to
    // -1 is undefined; callers test a list that may be empty before they pick from it.
    return std::uniform_int_distribution<int>(0, n - 1)(m_random);
}

int Client::intValue(const Target &target)
{
    static const QList<int> fixed{
        0,  1,  -1, 2,   3,    5,    8,       10,         11,          21,      22,
        53, 54, 55, 100, -100, 1000, 1 << 20, -(1 << 20), INT_MAX - 1, INT_MAX, INT_MIN};
    // One draw in four lands around the last child, one in four anywhere in the int range, and the
    // remaining half comes from the fixed list.
    switch (pick(4)) {
    case 0:
        // Children are numbered from 0, so with 10 children this gives 9 (the last one), 10 or 11;
        // for an object without children it gives -1, 0 or 1.
        return target.childCount + pick(3) - 1;
    case 1:
        return std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(m_random);
    default:
        return fixed.at(pick(fixed.size()));
    }
}

uint Client::uintValue()
{
    static const QList<uint> fixed{0, 1, 2, 3, 4, 5, 6, 7, 100, UINT_MAX};
    // Zero is the odd case here: four draws in five take a fixed value, the fifth takes the
    // generator's raw 32-bit output.
    return pick(5) ? fixed.at(pick(fixed.size())) : uint(m_random());
}

QString Client::stringValue()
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
    // One string in six is 1000 to 100000 characters long, one in six is short random text, and
    // the others come from the list above.
    switch (pick(6)) {
    case 0:
        return QString(std::uniform_int_distribution<int>(1000, 100000)(m_random),
                       QLatin1Char('x'));
    case 1: {
        QString text;
        // 32 + pick(95) covers 32 to 126, the printable ASCII characters from space to tilde. The
        // length is 0 to 19, so this can give an empty string too.
        for (int n = pick(20); n > 0; --n)
            text += QChar(32 + pick(95));
        return text;
    }
    default:
        return fixed.at(pick(fixed.size()));
    }
}

QString Client::pathValue()
{
    static const QStringList fixed{"/", "/org/a11y/atspi/accessible/root", "/org/a11y/atspi/null",
                                   "/org/a11y/atspi/accessible/0"};
    // Half the paths belong to objects that the client found, so targets must not be empty here.
    return pick(2) ? targets.at(pick(targets.size())).path : fixed.at(pick(fixed.size()));
}

QVariant Client::value(const QString &type, const Target &target)
{
    if (type == QLatin1String("i"))
        return intValue(target);
    if (type == QLatin1String("u"))
        return uintValue();
    // The cast keeps the low 16 bits: 1000 stays 1000, while 1 << 20 becomes 0 and INT_MAX becomes
    // -1.
    if (type == QLatin1String("n"))
        return QVariant::fromValue(short(intValue(target)));
    if (type == QLatin1String("b"))
        return bool(pick(2));
    if (type == QLatin1String("d")) {
        static const QList<double> values{0.0,
                                          1.0,
                                          -1.0,
                                          0.5,
                                          1e308,
                                          -1e308,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity()};
        return values.at(pick(values.size()));
    }
    if (type == QLatin1String("s"))
        return stringValue();
    // The wrapper type makes the argument travel as an object path; a bare QString would go out as
    // type s.
    if (type == QLatin1String("o"))
        return QVariant::fromValue(QDBusObjectPath(pathValue()));
    if (type == QLatin1String("v")) {
        static const QStringList inner{"i", "d", "s", "b", "u"};
        // The inner types leave out v, so the recursion ends after one level. QDBusVariant is what
        // makes the argument a D-Bus variant and not a plain value of the inner type.
        return QVariant::fromValue(QDBusVariant(value(inner.at(pick(inner.size())), target)));
    }
    if (type == QLatin1String("as"))
        return QStringList{stringValue(), stringValue()};
    // The whole structure has to arrive here as one type string; its members are filled in the
    // order of the signature.
    if (type == QLatin1String("(uinnisb)")) {
        DeviceEvent event;
        event.type = uintValue();
        event.id = intValue(target);
        event.hardwareCode = short(intValue(target));
        event.modifiers = short(intValue(target));
        event.timestamp = intValue(target);
        event.text = stringValue();
        event.isText = pick(2);
        return QVariant::fromValue(event);
    }
    // A type not handled above gets a string, so the number of arguments still fits the signature.
    return stringValue();
}

QVariantList Client::arguments(const QString &signature, const Target &target)
{
    QVariantList args;
    // Makes one value for each complete type, in order: "ss" gives two strings, and a structure in
    // parentheses counts as a single argument.
    for (const QString &type : completeTypes(signature))
        args << value(type, target);
    return args;
}

// The arguments of a member, made wrong: one too few, one too many, or
// one of another type.
QVariantList Client::wrongArguments(const QString &signature, const Target &target)
{
    QVariantList args = arguments(signature, target);
    switch (pick(4)) {
    case 0:
        // removeLast() needs a non-empty list. A member that takes no arguments keeps its empty
        // list here, and the call then goes out as it should be.
        if (!args.isEmpty())
            args.removeLast();
        break;
    case 1:
        args.clear();
        break;
    case 2:
        args << intValue(target);
        break;
    default:
        if (!args.isEmpty())
            args[pick(args.size())] = args.first().typeId() == QMetaType::QString
                                          ? QVariant(intValue(target))
                                          : QVariant(stringValue());
        else
            args << stringValue();
    }
    return args;
}

// An interface name: mostly one the object offers. The bus carries only
// well-formed names in a message's header; as an argument any string
// goes.
QString Client::interfaceValue(const Target &target, bool inHeader)
{
    const QStringList offered = target.interfaces.keys();
    switch (pick(6)) {
    case 0:
        return foreignMembers().at(pick(foreignMembers().size())).first;
    case 1:
        // An empty name in the header is allowed, since D-Bus lets a method call omit its
        // interface. The made-up name is well-formed because a malformed one would never get onto
        // the bus.
        return pick(2) ? QString() : inHeader ? QStringLiteral("org.bogus.Nope") : stringValue();
    default:
        // An object for which no interface is known falls back to Accessible, as pick(0) would be
        // out of range.
        return offered.isEmpty() ? Accessible : offered.at(pick(offered.size()));
    }
}

// Makes one request, or a message without a destination when the choice
// did not fit.
QDBusMessage Client::nextRequest()
{
    const Target &target = targets.at(pick(targets.size()));
    QString path = target.path;
    // One request in fifty goes to a path from this list. The interface, member and arguments are
    // still chosen for the target, so only the address is wrong.
    if (pick(50) == 0) {
        static const QStringList bogus{"/org/a11y/atspi/accessible/0",
                                       "/org/a11y/atspi/accessible/abc",
                                       "/org/a11y/atspi/accessible/4294967295",
                                       "/org/a11y/atspi/accessible/1/2",
                                       "/org/a11y",
                                       "/org/a11y/atspi/accessible"};
        path = bogus.at(pick(bogus.size()));
    }
    QString interface;
    QString member;
    QVariantList args;
    // Out of 100: 50 are methods of the object, 25 property requests, 13 foreign members, 5
    // introspection, and 7 mix interfaces and members freely.
    const int kind = pick(100);
    const QMap<QString, InterfaceInfo> &known = pick(2) ? target.interfaces : target.listed;
    const QStringList offered = known.keys();
    // With no interface on offer, a kind below 50 also satisfies the next test and becomes a
    // property request.
    if (kind < 50 && !offered.isEmpty()) {
        interface = offered.at(pick(offered.size()));
        const QList<Member> &methods = known.value(interface).methods;
        if (methods.isEmpty())
            return {};
        const Member &method = methods.at(pick(methods.size()));
        member = method.name;
        args = pick(8) ? arguments(method.signature, target)
                       : wrongArguments(method.signature, target);
    } else if (kind < 75) {
        interface = Properties;
        const QString of = interfaceValue(target, false);
        // An interface name that the map does not hold yields an empty InterfaceInfo, hence no
        // properties, and the name below is then an invented one.
        const QList<PropertyInfo> properties =
            (pick(2) ? target.interfaces : target.listed).value(of).properties;
        // Where there are properties, three names in four are real. ChildAtIndex is no property,
        // but with Get before it it spells the method GetChildAtIndex.
        const QString name = !properties.isEmpty() && pick(4)
                                 ? properties.at(pick(properties.size())).name
                                 : (pick(2) ? stringValue() : QStringLiteral("ChildAtIndex"));
        // Of ten requests three are GetAll, one Set, one Get with wrong arguments, one a split
        // name, and four plain Get. Set is sent here whether or not the property is writable.
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:
            member = QStringLiteral("GetAll");
            args = {of};
            break;
        case 3:
            member = QStringLiteral("Set");
            args = {of, name, value(QStringLiteral("v"), target)};
            break;
        case 4:
            member = QStringLiteral("Get");
            args = wrongArguments(QStringLiteral("ss"), target);
            break;
        case 5: {
            // Qt joins the member and the second argument into the name
            // of the handler it calls: Ge + tChildAtIndex.
            const QString joined =
                (pick(2) ? QStringLiteral("Get") : QStringLiteral("Set")) +
                (!properties.isEmpty() && pick(2) ? properties.at(pick(properties.size())).name
                                                  : QStringLiteral("AccessibleAtPoint"));
            // The cut leaves at least one character on each side. GetAccessibleAtPoint has 20
            // characters, so cut runs from 1 to 19: 2 gives Ge and tAccessibleAtPoint, 3 gives an
            // ordinary Get.
            const int cut = 1 + pick(int(joined.size()) - 1);
            member = joined.left(cut);
            args = {of, joined.mid(cut)};
            // The extra variant gives the call the argument types of Set, whatever the member is
            // called.
            if (pick(2))
                args << value(QStringLiteral("v"), target);
            break;
        }
        default:
            member = QStringLiteral("Get");
            args = {of, name};
        }
    } else if (kind < 88) {
        // The target only lends its values and path; the interface need not be one that it offers.
        const auto &[foreignInterface, method] = foreignMembers().at(pick(foreignMembers().size()));
        interface = foreignInterface;
        member = method.name;
        args = pick(4) ? arguments(method.signature, target)
                       : wrongArguments(method.signature, target);
    } else if (kind < 93) {
        interface = QStringLiteral("org.freedesktop.DBus.Introspectable");
        member = QStringLiteral("Introspect");
        // Introspect takes no arguments, so one call in four carries one too many.
        if (pick(4) == 0)
            args << stringValue();
    } else {
        static const QStringList members{"Frobnicate", "GetChildren", "Introspect",
                                         "GetAll",     "Get",         "DoAction"};
        interface = pick(2) ? QString() : interfaceValue(target, true);
        member = members.at(pick(members.size()));
        // The arguments are chosen without regard to the member: one int or two strings.
        args = arguments(pick(2) ? QStringLiteral("i") : QStringLiteral("ss"), target);
    }
    // Tested after the branches because more than one of them can pair the Action interface with
    // DoAction. The empty message has no service, by which fuzz() knows to skip it.
    if (closes(target, interface, member))
        return {};
    QDBusMessage message = QDBusMessage::createMethodCall(appName, path, interface, member);
    message.setArguments(args);
    return message;
}

// Every method and every property of every interface of every object,
// as the program describes it and as the protocol has it, once each,
// with arguments of the right types (each writable property read and
// written), and GetAll of each interface.
bool Client::sweep()
{
    for (const Target &target : std::as_const(targets)) {
        QMap<QString, InterfaceInfo> all = target.interfaces;
        for (auto it = target.listed.cbegin(); it != target.listed.cend(); ++it) {
            // operator[] adds an interface that only the object's own list names. Methods are
            // appended without comparing, so one found in both descriptions is called twice, each
            // time with newly drawn arguments.
            InterfaceInfo &info = all[it.key()];
            info.methods += it.value().methods;
            info.properties += it.value().properties;
        }
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // The messages for one interface are all built before the first is sent: methods, then
            // properties, then GetAll.
            QList<QDBusMessage> messages;
            auto add = [&](const QString &interface, const QString &member,
                           const QVariantList &args) {
                QDBusMessage message =
                    QDBusMessage::createMethodCall(appName, target.path, interface, member);
                message.setArguments(args);
                messages << message;
            };
            for (const Member &method : it.value().methods)
                if (!closes(target, it.key(), method.name))
                    add(it.key(), method.name, arguments(method.signature, target));
            for (const PropertyInfo &property : it.value().properties) {
                add(Properties, QStringLiteral("Get"), {it.key(), property.name});
                // Set takes its value as a variant, so the value of the property's own type is
                // wrapped.
                if (property.writable)
                    add(Properties, QStringLiteral("Set"),
                        {it.key(), property.name,
                         QVariant::fromValue(QDBusVariant(value(property.type, target)))});
            }
            add(Properties, QStringLiteral("GetAll"), {it.key()});
            for (const QDBusMessage &message : std::as_const(messages)) {
                // The first request that fails ends the whole sweep, and swept counts only those
                // that passed.
                if (!send(message))
                    return false;
                ++swept;
            }
        }
    }
    return true;
}

void Client::fuzz()
{
    if (!sweep())
        return;
    while (requests < m_wanted) {
        const QDBusMessage message = nextRequest();
        // A message without a destination is dropped and leaves the count of requests as it was,
        // so the loop simply draws again.
        if (!message.service().isEmpty() && !send(message))
            return;
    }
    // The result can be ignored because read() puts what it finds wrong into failure. It comes
    // last, to show that the grids still read correctly after all the requests.
    read();
}
