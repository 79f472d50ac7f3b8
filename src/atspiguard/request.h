// A request to Qt's AT-SPI bridge as the bridge reads it, and what the guard
// in front of it (see atspiguard.h) does with it.
#pragma once

#include <QDBusError>
#include <QString>
#include <QVariantList>

class QAccessibleInterface;
class QDBusMessage;

namespace AtSpi {

// What a request asks for, as Qt's bridge reads it: for a call of
// org.freedesktop.DBus.Properties, the AT-SPI interface is its first
// argument and Qt calls the member Get, Set or GetAll + its second one.
struct Request
{
    const QDBusMessage &message;
    QAccessibleInterface *iface; // null where Qt finds no object at the path
    bool properties;             // a call of org.freedesktop.DBus.Properties
    QString interface;           // short AT-SPI name, or empty
    QString member;              // the member named in the header
    QString property;            // for Properties.Get and Set: the property's name
    QVariantList args;

    int intArgument(int n) const { return args.value(n).toInt(); }
};

Request readRequest(const QDBusMessage &message);

// Some of the requests: those that a row of the fault table is about.
struct Requests
{
    enum Call {
        Method,     // calls of the interface's own members
        Properties, // calls of org.freedesktop.DBus.Properties about the interface
        Either,
    };
    Call call;
    const char *interface; // short AT-SPI name; empty for any interface
    const char *members;   // names, one space between; empty for any member

    bool contain(const Request &request) const;
};

// What the guard does with a request.
struct Outcome
{
    enum Kind {
        Pass,         // Qt answers it
        Refuse,       // a D-Bus error answers it
        AnswerGetAll, // the guard answers Properties.GetAll, Qt never sees it
        AnswerAfterQt // Qt handles it, the guard sends the (empty) answer
    };
    Kind kind = Pass;
    QDBusError::ErrorType error = QDBusError::InvalidArgs;
    QString why;
};

Outcome refuse(QDBusError::ErrorType error, const QString &why);

} // namespace AtSpi
