#include "platform/atspifilter.h"

#include "platform/atspiprotocol.h"
#include "platform/atspirequestfilter.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QTimer>

namespace {

// Puts the filter in place: before Qt's bridge registers its handler, so that
// the handler is never reachable from the bus on its own, or, should the
// bridge have come first, in its place.
class FilterInstaller : public QObject, public QAccessible::ActivationObserver
{
public:
    // The watch for the bridge begins when accessibility comes on, which Qt's
    // bridge announces just before it creates its objects. Without a screen
    // reader that never happens, and no event of the run passes through here.
    explicit FilterInstaller(QApplication *application) : QObject(application)
    {
        QAccessible::installActivationObserver(this);
    }
    ~FilterInstaller() override { QAccessible::removeActivationObserver(this); }

    void accessibilityActiveChanged(bool active) override
    {
        if (active && !m_watching) {
            m_watching = true;
            qApp->installEventFilter(this);
        }
    }

protected:
    // Qt's bridge gives no signal when it registers. It connects to the bus
    // and then creates its objects one by one; each creation sends its
    // parent a ChildAdded event, the first of them before the handler is
    // registered.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Registering an object creates objects of QtDBus's own, whose events
        // arrive here while QtDBus holds its lock.
        if (event->type() != QEvent::ChildAdded || m_registering)
            return false;
        if (!m_registered) {
            QDBusConnection bus(AtSpi::bridgeConnection);
            if (!bus.isConnected())
                return false;
            m_registering = true;
            if (!m_filter)
                m_filter = new AtSpi::RequestFilter(parent());
            if (QObject *present = bus.objectRegisteredAt(AtSpi::accessiblePath)) {
                m_filter->target = qobject_cast<QDBusVirtualObject *>(present);
                bus.unregisterObject(AtSpi::accessiblePath);
            }
            m_registered = bus.registerVirtualObject(AtSpi::accessiblePath, m_filter,
                                                     QDBusConnection::SubPath);
            m_registering = false;
            if (!m_registered)
                return false;
            QTimer::singleShot(0, this, [this] { done(); });
        }
        // Qt's bridge is an object of its own, outside every widget's tree.
        if (!watched->isWidgetType() && !watched->parent() &&
            !m_filter->candidates.contains(watched) && m_filter->candidates.size() < 64)
            m_filter->candidates << watched;
        return false;
    }

private:
    void done()
    {
        if (m_filter->target || m_filter->findTarget())
            qApp->removeEventFilter(this);
    }

    AtSpi::RequestFilter *m_filter = nullptr;
    bool m_watching = false;
    bool m_registered = false;
    bool m_registering = false;
};

} // namespace

void installAtSpiRequestFilter()
{
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        new FilterInstaller(application);
}
