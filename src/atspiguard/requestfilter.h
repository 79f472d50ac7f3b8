// The object that takes the accessibility bus's requests in place of Qt's
// bridge (see atspiguard.h): each request goes through the fault table
// (faults.cpp) and, unless the table answers or rejects it, on to Qt's
// handler.
#pragma once

#include <QDBusError>
#include <QDBusVirtualObject>
#include <QList>
#include <QPointer>

namespace AtSpi {

struct Request;

class RequestFilter : public QDBusVirtualObject
{
public:
    explicit RequestFilter(QObject *parent);

    // Qt's handler, once it has been found.
    QPointer<QDBusVirtualObject> target;
    // Objects among whose children Qt's handler is looked for.
    QList<QPointer<QObject>> candidates;

    bool findTarget();

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    bool reject(const QDBusMessage &message, const QDBusConnection &connection,
                QDBusError::ErrorType type, const QString &why = QString());
    bool answerGetAll(const Request &request, const QDBusConnection &connection);

    int m_applicationId = 0;
};

} // namespace AtSpi
