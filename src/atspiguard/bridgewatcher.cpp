#include "atspiguard/bridgewatcher.h"

#include "atspiguard/protocol.h"
#include "atspiguard/requestfilter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

namespace AtSpi {

BridgeWatcher::BridgeWatcher(QObject *application) : QObject(application)
{
    QAccessible::installActivationObserver(this);
}

BridgeWatcher::~BridgeWatcher()
{
    QAccessible::removeActivationObserver(this);
}

void BridgeWatcher::accessibilityActiveChanged(bool active)
{
    if (active && !m_watching) {
        m_watching = true;
        qApp->installEventFilter(this);
    }
}

// Qt's bridge gives no signal when it registers. It connects to the bus and
// then creates its objects one by one; each creation sends its parent a
// ChildAdded event, the first of them before the handler is registered.
bool BridgeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Registering an object creates objects of QtDBus's own, whose events
    // arrive here while QtDBus holds its lock.
    if (event->type() != QEvent::ChildAdded || m_registering)
        return false;
    if (!m_registered) {
        QDBusConnection bus(bridgeConnection);
        if (!bus.isConnected())
            return false;
        m_registering = true;
        if (!m_filter)
            m_filter = new RequestFilter(parent());
        if (QObject *present = bus.objectRegisteredAt(accessiblePath)) {
            m_filter->target = qobject_cast<QDBusVirtualObject *>(present);
            bus.unregisterObject(accessiblePath);
        }
        m_registered =
            bus.registerVirtualObject(accessiblePath, m_filter, QDBusConnection::SubPath);
        m_registering = false;
        if (!m_registered)
            return false;
        QTimer::singleShot(0, this, [this] { done(); });
    }
    // Qt's bridge is an object of its own, outside every widget's tree.
    if (!watched->isWidgetType() && !watched->parent() && !m_filter->candidates.contains(watched) &&
        m_filter->candidates.size() < 64)
        m_filter->candidates << watched;
    return false;
}

void BridgeWatcher::done()
{
    if (m_filter->target || m_filter->findTarget())
        qApp->removeEventFilter(this);
}

} // namespace AtSpi
