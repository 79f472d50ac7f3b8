// The client's connection: finding the window's application, calling it,
// walking and describing the objects it exports, and sending one request
// after another with the window's check after each.
#include "atspiclient.h"

#include <QCoreApplication>
#include <QDBusVariant>
#include <QSet>
#include <QXmlStreamReader>

#include <climits>

namespace {

// Reads D-Bus introspection XML in one pass and adds what it finds to target; children may be null
// when the caller doesn't want the names of child nodes. The interface and method opened last are
// kept in locals, so nested elements are credited to them. On malformed XML the reader reports its
// end, and what was gathered until then stays.
void parseIntrospection(const QString &xml, Target &target, QStringList *children)
{
    QXmlStreamReader reader(xml);
    QString interface;
    Member method;
    bool inMethod = false;
    // Counts open elements: the root node is at 1, its direct children at 2. A node at depth 2 is
    // therefore a child object, while the root itself is not listed.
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
                // The lookup alone creates the entry, so an interface without methods or
                // properties is still recorded.
                target.interfaces[interface];
            } else if (reader.name() == QLatin1String("method")) {
                method = {attributes.value(QLatin1String("name")).toString(), QString()};
                inMethod = true;
            } else if (reader.name() == QLatin1String("arg") && inMethod &&
                       attributes.value(QLatin1String("direction")) != QLatin1String("out")) {
                // Input types are joined in order: arguments "s" and "u" give "su". An argument
                // without a direction counts as input, and those of signals are passed over
                // because inMethod is false there.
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
                // Stored at the end tag, when the signature is complete. The reader also reports
                // an end for an empty element, so methods without arguments get here too.
                target.interfaces[interface].methods << method;
                inMethod = false;
            }
        }
    }
}

} // namespace

// Written as one D-Bus structure. The order of the members is the wire format, and the reading
// operator below must keep to it.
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

// Seven members in one structure; their order and types make up the D-Bus signature, so a change
// here needs the same change in the reading operator.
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

// The window is only kept as a pointer, so it must outlive the run; its thread carries out the
// checks after each request.
Client::Client(quint32 seed, int requests, QString address, QObject *window)
    : m_random(seed), m_wanted(requests), m_address(std::move(address)), m_window(window)
{
    const QString logName = qEnvironmentVariable("STUNDENPLAN_A11Y_LOG");
    if (!logName.isEmpty()) {
        // Unbuffered, so that each line is handed to the system as it is written and is not lost
        // in the process's memory when it crashes.
        m_log.setFileName(logName);
        // The script reads this log to name the request a crash followed;
        // without it a crash could not be told apart from a hang.
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            qFatal("cannot write the request log %s: %s", qPrintable(logName),
                   qPrintable(m_log.errorString()));
    }
}

// Runs one of three jobs over a connection of its own: the focus check when pressKey is set, else
// the script if there is one, else fuzzing. Fuzzing first needs discover() to fill targets and
// then read() to succeed. The outcome is left in failure. It must not run in the window's thread,
// which has to stay free to answer the calls and checks.
void Client::run()
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("fuzz"));
    // Points to a local variable, so call() and everything built on it work only until the pointer
    // is cleared below.
    m_bus = &bus;
    if (!bus.isConnected())
        failure = QStringLiteral("cannot connect to the accessibility bus");
    else if (pressKey && findApplication())
        checkFocus();
    else if (!script.isEmpty() && findApplication())
        runScript();
    else if (script.isEmpty() && findApplication() && discover() && read())
        fuzz();
    m_bus = nullptr;
    QDBusConnection::disconnectFromBus(QStringLiteral("fuzz"));
}

// Waits up to 10000 ms for the answer. Failure doesn't throw: it comes back as an error message,
// which callers tell apart by its type or through timedOut().
QDBusMessage Client::call(const QString &service, const QString &path, const QString &interface,
                          const QString &member, const QVariantList &args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, member);
    message.setArguments(args);
    return m_bus->call(message, QDBus::Block, 10000);
}

QDBusMessage Client::callApp(const QString &path, const QString &interface, const QString &member,
                             const QVariantList &args)
{
    return call(appName, path, interface, member, args);
}

// Tells silence from refusal: only these three errors mean that no answer came. Any other D-Bus
// error is an answer, which send() merely counts.
bool Client::timedOut(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.TimedOut"));
}

// Get wraps its result in a D-Bus variant, which is unpacked here. On an error the result is an
// invalid QVariant, which callers convert to an empty string or 0.
QVariant Client::propertyValue(const QString &path, const QString &interface, const QString &name)
{
    const QDBusMessage reply = callApp(path, Properties, QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

// Accepts both shapes in which references arrive, a single structure or an array of them. A value
// of another kind gives an empty list.
QList<ObjectRef> Client::references(const QVariant &value)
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

// INT_MIN marks a missing or failed reply, keeping it apart from ordinary results such as 0 or -1.
int Client::intReply(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().at(0).toInt()
               : INT_MIN;
}

QString Client::text(const QDBusMessage &message)
{
    QStringList args;
    for (const QVariant &arg : message.arguments()) {
        QString text =
            arg.canConvert<QDBusVariant>()
                ? QStringLiteral("<%1>").arg(arg.value<QDBusVariant>().variant().toString())
                : arg.toString();
        // Keeps log lines and failure texts short: 40 characters are shown in full, 41 become "<41
        // characters>".
        if (text.size() > 40)
            text = QStringLiteral("<%1 characters>").arg(text.size());
        args << text;
    }
    // One arg() call with all four texts replaces the markers in a single pass, so a "%1" inside
    // an argument stays as it is.
    return QStringLiteral("%1 %2.%3(%4)")
        .arg(message.path(), message.interface(), message.member(), args.join(u", "));
}

// Finds the window's application through the registry, as a screen
// reader does: the registry's children are the applications.
bool Client::findApplication()
{
    // The client is a thread in the window's own process, so its own process id identifies the
    // application.
    const qint64 pid = QCoreApplication::applicationPid();
    // Registration may come late: up to 200 tries with 50 ms between them allow about 10 seconds,
    // plus the time of the calls. Once appName is set, a later call returns at once.
    for (int attempt = 0; attempt < 200 && appName.isEmpty(); ++attempt) {
        const QDBusMessage reply = call(QStringLiteral("org.a11y.atspi.Registry"), RootPath,
                                        Accessible, QStringLiteral("GetChildren"));
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            for (const ObjectRef &app : references(reply.arguments().at(0))) {
                // The registry gives only bus names, so the bus itself is asked which process owns
                // each. An error reply carries text that converts to 0 and so doesn't match.
                const QDBusMessage owner =
                    call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/"),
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

// Merges two views of an object: interfaces holds what its introspection declares, listed what the
// protocol defines for the interfaces the object claims. The second view, the name and the child
// count are fetched only for accessible objects. Calls that fail leave their part empty.
Target Client::describe(const QString &path, bool accessible, QStringList *children)
{
    Target target;
    target.path = path;
    target.accessible = accessible;
    const QDBusMessage xml = callApp(path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                     QStringLiteral("Introspect"));
    if (!xml.arguments().isEmpty())
        parseIntrospection(xml.arguments().at(0).toString(), target, children);
    if (accessible) {
        // The protocol's GetInterfaces is missing from Qt's description.
        target.interfaces[Accessible].methods << Member{QStringLiteral("GetInterfaces"), {}};
        const QDBusMessage listed = callApp(path, Accessible, QStringLiteral("GetInterfaces"));
        const QStringList names =
            listed.arguments().isEmpty() ? QStringList() : listed.arguments().at(0).toStringList();
        // Only interfaces known to protocol() are taken over; other names the object reports are
        // dropped.
        for (const ProtocolInterface &interface : protocol())
            if (names.contains(interface.name))
                target.listed[interface.name] = {interface.methods, interface.properties};
        target.name = propertyValue(path, Accessible, QStringLiteral("Name")).toString();
        target.childCount = propertyValue(path, Accessible, QStringLiteral("ChildCount")).toInt();
    }
    return target;
}

// Walks the accessible tree from the application's root, and the plain
// object tree from "/" for the bridge's other objects.
bool Client::discover()
{
    QStringList queue{RootPath};
    QSet<QString> seen{RootPath};
    while (!queue.isEmpty()) {
        const QString path = queue.takeFirst();
        // Described before its children are asked for, so an object stays among the targets even
        // if GetChildren fails.
        targets << describe(path, true, nullptr);
        const QDBusMessage reply = callApp(path, Accessible, QStringLiteral("GetChildren"));
        if (reply.arguments().isEmpty())
            continue;
        for (const ObjectRef &child : references(reply.arguments().at(0))) {
            const QString childPath = child.path.path();
            if (child.service == appName && !seen.contains(childPath)) {
                // Marked when queued, not when visited, so an object reached from two parents is
                // queued once and a cycle ends. Children that belong to another service are not
                // followed.
                seen.insert(childPath);
                queue << childPath;
            }
        }
    }
    // Introspection names children relative to their parent, so this walk goes down a tree of
    // paths and needs no record of those seen.
    QStringList plain{QStringLiteral("/")};
    while (!plain.isEmpty()) {
        const QString path = plain.takeFirst();
        QStringList children;
        Target target = describe(path, false, &children);
        if (!path.startsWith(QLatin1String("/org/a11y/atspi/accessible")))
            targets << target;
        // The root already ends in a slash: "/" and "org" give "/org", while "/org" and "a11y"
        // give "/org/a11y". Children are followed even where the object itself was left out as an
        // accessible one.
        for (const QString &child : children)
            plain << (path == QLatin1String("/") ? path : path + QLatin1Char('/')) + child;
    }
    // Guards against fuzzing a half-built tree: 79 objects fail the run, 80 pass.
    if (targets.size() < 80)
        failure = QStringLiteral("found only %1 objects").arg(targets.size());
    return failure.isEmpty();
}

// Sends the given requests in order and stops at the first that gets no answer or leaves the
// window wrong. described and answers each gain one entry per request sent, the last one included,
// so the two lists stay in step.
void Client::runScript()
{
    for (const Request &request : std::as_const(script)) {
        described << describe(request.path, false, nullptr);
        QDBusMessage message = QDBusMessage::createMethodCall(appName, request.path,
                                                              request.interface, request.member);
        message.setArguments(request.args);
        const QDBusMessage reply = m_bus->call(message, QDBus::Block, 10000);
        answers << reply;
        ++requests;
        if (timedOut(reply)) {
            failure = text(message) + QStringLiteral(": no answer");
            return;
        }
        QString wrong;
        // Runs the check in the window's thread and waits for its result; called from that same
        // thread it would deadlock. The -1 asks for no user action, and an empty result means
        // nothing is wrong.
        QMetaObject::invokeMethod(
            m_window, [this] { return afterRequest(-1); }, Qt::BlockingQueuedConnection, &wrong);
        if (!wrong.isEmpty()) {
            failure = text(message) + QStringLiteral(": ") + wrong;
            return;
        }
    }
}

// Sends one request and checks the window after it; returns false once
// something is wrong.
bool Client::send(const QDBusMessage &message)
{
    ++requests;
    // The number goes in first, so percent signs in the request's text can't be taken for markers.
    const QString what = QStringLiteral("request %1: %2").arg(requests).arg(text(message));
    // Written before the call, so after a crash the last line names the request that was under
    // way.
    if (m_log.isOpen())
        m_log.write((what + QLatin1Char('\n')).toUtf8());
    const QDBusMessage reply = m_bus->call(message, QDBus::Block, 10000);
    if (timedOut(reply)) {
        failure = what + QStringLiteral(": no answer (") + reply.errorMessage() + QLatin1Char(')');
        return false;
    }
    // An error is a legitimate answer to a fuzzed request, so it is counted and the run goes on.
    if (reply.type() == QDBusMessage::ErrorMessage)
        ++errors;
    // The action is drawn only when the first pick gives 0; otherwise -1 stands for a request
    // without a user action.
    const int action = pick(8) == 0 ? pick(10) : -1;
    if (action >= 0)
        ++userActions;
    QString wrong;
    // This thread is blocked while the lambda runs, so afterRequest() can use the client's members
    // without a lock against it.
    QMetaObject::invokeMethod(
        m_window, [this, action] { return afterRequest(action); }, Qt::BlockingQueuedConnection,
        &wrong);
    if (!wrong.isEmpty()) {
        failure = what + QStringLiteral(": ") + wrong;
        return false;
    }
    // Reads again after requests 2500, 5000 and so on. read() leaves its reason in failure, and
    // the request is put in front of it.
    if (requests % 2500 == 0 && !read()) {
        failure = what + QStringLiteral(": ") + failure;
        return false;
    }
    return true;
}
