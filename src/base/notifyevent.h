// An event property: the handler method that a stored window description
// bound to an event by name. Firing it runs the handler through the
// dispatcher that the event was bound with, which reports what the handler
// throws; no exception ever travels through Qt's own code.
#pragma once

#include <functional>

class QObject;

// A handler method of a window class; it receives the event's Sender.
using NotifyHandler = std::function<void(QObject *Sender)>;

// Runs event handlers and reports what they throw. The application is the
// dispatcher of every window it creates.
class EventDispatcher
{
public:
    virtual void dispatch(const std::function<void()> &handler) = 0;

protected:
    ~EventDispatcher() = default;
};

class TNotifyEvent
{
public:
    void Bind(EventDispatcher &dispatcher, NotifyHandler handler);
    bool IsBound() const { return m_dispatcher && m_handler; }

    // Runs the bound handler, if any, with sender as its Sender.
    void Fire(QObject *sender) const;

private:
    EventDispatcher *m_dispatcher = nullptr;
    NotifyHandler m_handler;
};
