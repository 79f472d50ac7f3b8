// The guard's own answer to Properties.GetAll (see guards.cpp), which
// Qt's bridge cannot give: what Qt's Get gives for each property that the
// running Qt describes for the object.
#pragma once

#include "atspiguard/request.h"

#include <QVariantMap>

#include <QDBusConnection>

#include <optional>

namespace AtSpi {

// The properties of the object's interface that GetAll names, or of all of
// its interfaces for an empty name, each with its value. The object is
// described by Qt's introspection of it (description); applicationId is the
// id last set for the application, connection the bridge's. None where the
// object does not have the interface named.
std::optional<QVariantMap> allProperties(const Request &request, const QString &description,
                                         int applicationId, const QDBusConnection &connection);

} // namespace AtSpi
