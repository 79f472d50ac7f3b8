// The end of an application object on Wayland, where Qt's teardown can wait
// for good (src/platform/toolkitteardown.h says how): ~QWaylandDisplay waits
// for its frame event thread, which waits in wl_display_read_events for a
// read that the main event thread prepared and left when it was stopped.
// The program ends its process instead; a suite makes an application object
// for each test function and has to destroy it. So while one is destroyed,
// this watches, and once that has taken far longer than it ever does (a few
// milliseconds), it cancels the left read on the stopped thread's behalf, as
// that thread should have: the waiting reader returns, sees that it is
// stopped too, and the teardown goes on. Needs the wl_display, which Qt
// gives from 6.5 on; with an older Qt this does nothing.
#pragma once

#include <QGuiApplication>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#if defined(STUNDENPLAN_WAYLAND_CLIENT) && QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) &&              \
    QT_CONFIG(wayland)
#include <QtGui/qguiapplication_platform.h>
#include <wayland-client-core.h>
#define STUNDENPLAN_TEARDOWN_RESCUE 1
#endif

class TeardownRescue
{
public:
    static constexpr std::chrono::seconds Patience{5};

    // Watches from here to its own end; the application object must exist.
    TeardownRescue()
    {
#ifdef STUNDENPLAN_TEARDOWN_RESCUE
        auto *wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
        if (!wayland || !wayland->display())
            return;
        wl_display *display = wayland->display();
        m_watch = std::thread([this, display] {
            std::unique_lock lock(m_mutex);
            if (m_cond.wait_for(lock, Patience, [this] { return m_over; }))
                return;
            std::fputs("Qt's Wayland teardown waits for a read that its stopped event thread "
                       "left; cancelling it\n",
                       stderr);
            wl_display_cancel_read(display);
        });
#endif
    }
    ~TeardownRescue()
    {
        if (!m_watch.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_cond.notify_one();
        m_watch.join();
    }
    TeardownRescue(const TeardownRescue &) = delete;
    TeardownRescue &operator=(const TeardownRescue &) = delete;

private:
    std::thread m_watch;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_over = false;
};
