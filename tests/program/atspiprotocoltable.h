// The AT-SPI protocol as the fuzz test reads it, apart from the program's
// own table in src/platform/atspiprotocol.cpp: see atspiprotocoltable.cpp.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

inline const QString Accessible = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

struct Member
{
    QString name;
    QString signature; // of the arguments sent
};

struct PropertyInfo
{
    QString name;
    QString type;
    bool writable = false;
};

struct InterfaceInfo
{
    QList<Member> methods;
    QList<PropertyInfo> properties;
};

struct ProtocolInterface
{
    QString name;
    QList<Member> methods;
    QList<PropertyInfo> properties;
};

// The members and properties of each interface of the protocol.
const QList<ProtocolInterface> &protocol();

// Members sent to any object, whether it offers their interface or not, by
// interface name.
const QList<std::pair<QString, Member>> &foreignMembers();

// Splits a D-Bus signature into its complete types.
QStringList completeTypes(const QString &signature);
