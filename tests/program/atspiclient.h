// A client on the accessibility bus, as any program on the desktop can be
// one: it finds the window's application through the registry, walks the
// objects it exports, and sends them requests, reads the grids as a screen
// reader does, or listens to the focus events. The fuzz test
// (tst_accessibilityfuzz.cpp) drives it; its requests come from the test's
// own reading of the protocol (atspiprotocoltable.h).
//
// Where the methods are: atspiclient.cpp (connection, calls, introspection,
// the requests of a script, sending one request and checking the window),
// atspiclientreading.cpp (reading the grids and the properties),
// atspiclientrequests.cpp (the sweep over every member and the random
// requests), atspiclientfocus.cpp (the focus events).
#pragma once

#include "atspiprotocoltable.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QMap>
#include <QThread>

#include <functional>
#include <random>

// An AT-SPI object reference, D-Bus type (so).
struct ObjectRef
{
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ObjectRef &reference);
const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectRef &reference);

// The key event that the device event controller takes, D-Bus type (uinnisb).
struct DeviceEvent
{
    uint type = 0;
    int id = 0;
    short hardwareCode = 0;
    short modifiers = 0;
    int timestamp = 0;
    QString text;
    bool isText = false;
};

QDBusArgument &operator<<(QDBusArgument &argument, const DeviceEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &argument, DeviceEvent &event);

Q_DECLARE_METATYPE(ObjectRef)
Q_DECLARE_METATYPE(DeviceEvent)

// One object that the program exports, as the client found it.
struct Target
{
    QString path;
    bool accessible = false; // an AT-SPI object, not one of the bridge's helpers
    // The interfaces as the program's introspection describes them.
    QMap<QString, InterfaceInfo> interfaces;
    // The interfaces the object lists in GetInterfaces, with what the
    // protocol gives them.
    QMap<QString, InterfaceInfo> listed;
    QString name;
    int childCount = 0;
};

// Where a grid's current cell is, as the window knows it, after a key.
struct CurrentCell
{
    QString key;
    QString path;              // of the cell's accessible object
    QString table;             // of the grid's
    QString name;              // the cell's text
    int index = -1;            // among the grid's children
    int row = -1, column = -1; // in the table's own coordinates (data cells)
    QString wrong;             // what went wrong on the window's side
};

// Sends requests and reads the answers; runs in a thread of its own, so
// that the window's thread answers as it would answer another program.
class Client : public QThread
{
public:
    Client(quint32 seed, int requests, QString address, QObject *window);

    // Set by the test: runs in the window's thread after every request,
    // performs user input action (none when negative) and returns what is
    // wrong with the window's state.
    std::function<QString(int action)> afterRequest;
    // Set by the test: the texts and roles that a screen reader must read
    // from each grid's children, by grid.
    std::function<QList<QStringList>()> expectedGrids;

    // Set by the focus check instead of random requests: presses key n in a
    // grid and says where its current cell is then; a cell without a path
    // once there are no more keys.
    std::function<CurrentCell(int n)> pressKey;
    int focusMoves = 0;

    // Requests to make instead of random ones, each followed by the check;
    // their answers.
    struct Request
    {
        QString path, interface, member;
        QVariantList args;
    };
    QList<Request> script;
    QList<QDBusMessage> answers;
    // The objects of the requests as the program describes them.
    QList<Target> described;

    QString failure;
    int requests = 0;
    int errors = 0;
    int userActions = 0;
    int readingPasses = 0;
    int swept = 0; // requests of the sweep over every member
    QList<Target> targets;
    QString appName;

    void run() override;

private:
    // atspiclient.cpp
    QDBusMessage call(const QString &service, const QString &path, const QString &interface,
                      const QString &member, const QVariantList &args = {});
    QDBusMessage callApp(const QString &path, const QString &interface, const QString &member,
                         const QVariantList &args = {});
    static bool timedOut(const QDBusMessage &reply);
    QVariant propertyValue(const QString &path, const QString &interface, const QString &name);
    static QList<ObjectRef> references(const QVariant &value);
    static int intReply(const QDBusMessage &reply);
    static QString text(const QDBusMessage &message);
    bool findApplication();
    Target describe(const QString &path, bool accessible, QStringList *children);
    bool discover();
    void runScript();
    bool send(const QDBusMessage &message);

    // atspiclientreading.cpp
    QList<QStringList> shownGrids();
    QString readTables(const QList<QStringList> &expected);
    bool read();
    bool allPropertiesAgree();
    QString disagreement(const QString &path, const QString &interface,
                         const QList<PropertyInfo> &properties);

    // atspiclientrequests.cpp
    int pick(int n);
    int intValue(const Target &target);
    uint uintValue();
    QString stringValue();
    QString pathValue();
    QVariant value(const QString &type, const Target &target);
    QVariantList arguments(const QString &signature, const Target &target);
    QVariantList wrongArguments(const QString &signature, const Target &target);
    QString interfaceValue(const Target &target, bool inHeader);
    QDBusMessage nextRequest();
    bool sweep();
    void fuzz();

    // atspiclientfocus.cpp
    void checkFocus();
    void settle();
    QString focusWrong(const QList<QDBusMessage> &events, const CurrentCell &current);

    std::mt19937 m_random;
    int m_wanted;
    QString m_address;
    QObject *m_window;
    QDBusConnection *m_bus = nullptr;
    QFile m_log;
};
