// Puts the request filter (requestfilter.h) in front of Qt's AT-SPI bridge
// as soon as the bridge appears on the accessibility bus: before the bridge
// registers its handler, so that the handler is never reachable from the bus
// on its own, or, should the bridge have come first, in its place.
#pragma once

#include <QAccessible>
#include <QObject>

namespace AtSpi {

class RequestFilter;

class BridgeWatcher : public QObject, public QAccessible::ActivationObserver
{
public:
    // The watch for the bridge begins when accessibility comes on, which Qt's
    // bridge announces just before it creates its objects. Without a screen
    // reader that never happens, and no event of the run passes through here.
    explicit BridgeWatcher(QObject *application);
    ~BridgeWatcher() override;

    void accessibilityActiveChanged(bool active) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void done();

    RequestFilter *m_filter = nullptr;
    bool m_watching = false;
    bool m_registered = false;
    bool m_registering = false;
};

} // namespace AtSpi
