/*
 * Reads a D-Bus message into a Request and matches requests against patterns.
 */
#include "atspiguard/request.h"

#include "atspiguard/protocol.h"

#include <QDBusMessage>

namespace AtSpi {

// The Request refers to the message without copying it, so it must not outlive it.
Request readRequest(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    const bool properties = message.interface() == propertiesInterface;
    // Missing arguments become empty strings, since value() tolerates an index past the end.
    return {message,
            interfaceAt(message.path()),
            properties,
            shortName(properties ? args.value(0).toString() : message.interface()),
            message.member(),
            properties ? args.value(1).toString() : QString(),
            args};
}

bool Requests::contain(const Request &request) const
{
    if ((call == Method && request.properties) || (call == Properties && !request.properties))
        return false;
    if (*interface && request.interface != QLatin1String(interface))
        return false;
    if (!*members)
        return true;
    // Splitting compares whole names: "GetRoleName" in the list does not admit "GetRole".
    const QStringList names = QString::fromLatin1(members).split(QLatin1Char(' '));
    return names.contains(request.member);
}

Outcome refuse(QDBusError::ErrorType error, const QString &why)
{
    return {Outcome::Refuse, error, why};
}

} // namespace AtSpi
