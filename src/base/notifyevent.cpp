#include "base/notifyevent.h"

void TNotifyEvent::Bind(TEventDispatcher &dispatcher, TNotifyHandler handler)
{
    m_dispatcher = &dispatcher;
    m_handler = std::move(handler);
}

void TNotifyEvent::Fire(QObject *sender) const
{
    if (IsBound())
        m_dispatcher->Dispatch([this, sender] { m_handler(sender); });
}
