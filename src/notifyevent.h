// An event property: the handler method that a stored window description
// bound to an event by name. Firing it runs the handler through the
// application, which reports what the handler throws; no exception ever
// travels through Qt's own code.
#pragma once

#include <QMetaMethod>
#include <QPointer>

class TNotifyEvent
{
public:
    // Binds the event to target's slot `name(QObject *Sender)`; false when the
    // target has no such slot.
    bool Bind(QObject *target, const QString &name);
    bool IsBound() const { return m_target && m_method.isValid(); }

    // Runs the bound handler, if any, with sender as its Sender.
    void Fire(QObject *sender) const;

private:
    QPointer<QObject> m_target;
    QMetaMethod m_method;
};
