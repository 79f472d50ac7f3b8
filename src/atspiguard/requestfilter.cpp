#include "atspiguard/requestfilter.h"

#include "atspiguard/faults.h"
#include "atspiguard/properties.h"
#include "atspiguard/protocol.h"
#include "atspiguard/request.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace AtSpi {

RequestFilter::RequestFilter(QObject *parent) : QDBusVirtualObject(parent)
{
    // Registered only now: QtDBus's type system costs start-up time and
    // memory that a run without accessibility does not need.
    qDBusRegisterMetaType<ObjectReference>();
}

bool RequestFilter::findTarget()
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

QString RequestFilter::introspect(const QString &path) const
{
    return target ? target->introspect(path) : QString();
}

bool RequestFilter::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString interface = message.interface();
    // QtDBus answers Introspect itself, through introspect().
    if ((interface == introspectableInterface || interface.isEmpty()) &&
        message.member() == QLatin1String("Introspect"))
        return false;
    if (!target && !findTarget())
        return reject(message, connection, QDBusError::Failed,
                      QStringLiteral("accessibility is not ready"));

    const Request request = readRequest(message);
    const Outcome outcome = outcomeOf(request);
    // The rows that answer leave the answer to the filter, which holds Qt's
    // handler and the id set last.
    switch (outcome.kind) {
    case Outcome::Pass:
        break;
    case Outcome::Refuse:
        return reject(message, connection, outcome.error, outcome.why);
    case Outcome::AnswerGetAll:
        return answerGetAll(request, connection);
    case Outcome::AnswerAfterQt:
        m_applicationId = request.args.value(2).value<QDBusVariant>().variant().toInt();
        target->handleMessage(message, connection);
        connection.send(message.createReply());
        return true;
    }
    // Qt declines some requests without an answer; the caller still gets one.
    // No row of the table can say which: only Qt's handler knows, once it has
    // had the request.
    if (!target->handleMessage(message, connection))
        return reject(message, connection, QDBusError::NotSupported);
    return true;
}

bool RequestFilter::reject(const QDBusMessage &message, const QDBusConnection &connection,
                           QDBusError::ErrorType type, const QString &why)
{
    QString text =
        QStringLiteral("%1.%2 (%3) on %4")
            .arg(message.interface(), message.member(), message.signature(), message.path());
    if (!why.isEmpty())
        text += QStringLiteral(": ") + why;
    connection.send(message.createErrorReply(type, text));
    return true;
}

bool RequestFilter::answerGetAll(const Request &request, const QDBusConnection &connection)
{
    const std::optional<QVariantMap> values = allProperties(
        request, target->introspect(request.message.path()), m_applicationId, connection);
    if (!values)
        return reject(request.message, connection, QDBusError::UnknownInterface);
    connection.send(request.message.createReply(*values));
    return true;
}

} // namespace AtSpi
