// The AT-SPI protocol as far as the guard in front of Qt's bridge needs it
// (see atspiguard.h): where the bridge lives on the accessibility bus, the
// members and properties of the interfaces it serves, and the object paths
// by which it names accessible objects.
#pragma once

#include <QDBusObjectPath>
#include <QMetaType>
#include <QString>

class QAccessibleInterface;
class QDBusArgument;

namespace AtSpi {

// The name of Qt's connection to the accessibility bus, and the object paths
// of the protocol that the bridge uses.
extern const QString bridgeConnection;
extern const QString accessiblePath;
extern const QString rootPath;
extern const QString nullPath;

extern const QString propertiesInterface;
extern const QString introspectableInterface;

// An AT-SPI object reference, D-Bus type (so): bus name and object path.
struct ObjectReference
{
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ObjectReference &reference);
const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectReference &reference);

// A member of the protocol, with the argument types the protocol gives it.
// Qt reads the arguments it expects from a message without looking at its
// signature.
struct Member
{
    const char *interface; // without "org.a11y.atspi."
    const char *name;
    const char *signature;
};

struct Property
{
    const char *interface;
    const char *name;
};

// The AT-SPI interface's short name ("Table" for "org.a11y.atspi.Table"), or
// an empty string for any other interface.
QString shortName(const QString &interface);

// The protocol's member or property of an interface (by its short name), or
// null where the protocol has none of that name.
const Member *findMember(const QString &interface, const QString &name);
const Property *findProperty(const QString &interface, const QString &name);

// The accessible object at an object path, as Qt's bridge finds it; null
// where it finds none.
QAccessibleInterface *interfaceAt(const QString &path);
// The object path by which the bridge names an object (the null path for
// none).
QString pathOf(QAccessibleInterface *iface);

} // namespace AtSpi

Q_DECLARE_METATYPE(AtSpi::ObjectReference)
