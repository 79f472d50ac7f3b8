/*
 * Runs the bound handler through its dispatcher; firing while unbound does nothing.
 */
#include "base/notifyevent.h"

void TNotifyEvent::Bind(EventDispatcher &dispatcher, NotifyHandler handler)
{
    m_dispatcher = &dispatcher;
    m_handler = std::move(handler);
}

void TNotifyEvent::Fire(QObject *sender) const
{
    if (IsBound())
        m_dispatcher->dispatch([this, sender] { m_handler(sender); });
}
