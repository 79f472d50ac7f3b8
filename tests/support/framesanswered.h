// The moment at which a test may hide the program's windows on Wayland.
//
// Qt 6.3.0 to 6.4.2's Wayland plugin can abort the process when a shown
// window is hidden or destroyed while the compositor's answer to its last
// frame comes in (src/platform/toolkitteardown.h). A user hides a window long
// after its last frame; a test hides it, or answers a dialog that Qt then
// hides, within milliseconds of showing or clicking it: 4 of 258 runs of
// tst_accessibility under weston 10 aborted so. The plugin delivers a
// window's update request only once the compositor has answered the
// window's last frame; so each shown window is asked for one, and the moment
// is the delivery of the last of them, when none has painted or been exposed
// since its own. Where Qt does not abort so, or a compositor leaves a frame
// unanswered for seconds, the moment is not waited for.
#pragma once

#include "platform/toolkitteardown.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <map>
#include <set>

// Where the compositor places the windows (Wayland): there a window cannot
// learn where it is, nor can the program activate one.
inline bool compositorPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Calls then once no shown top-level window has a frame that the compositor
// has yet to answer, from the event that tells so, before any window paints
// again; at once where Qt cannot abort on a hide; after MaxWaitMs at most.
class FramesAnswered : public QObject
{
public:
    static constexpr int MaxWaitMs = 5000;

    explicit FramesAnswered(std::function<void()> then, QObject *parent = nullptr)
        : QObject(parent), m_then(std::move(then))
    {
        if (windowHidingMayAbort()) {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && widget->windowHandle())
                    m_answered[widget->windowHandle()] = false;
        }
        if (m_answered.empty()) {
            finish();
            return;
        }
        qApp->installEventFilter(this);
        for (auto &[window, answered] : m_answered)
            window->requestUpdate();
        QTimer::singleShot(MaxWaitMs, this, [this] {
            if (!m_done)
                finish();
        });
    }
    ~FramesAnswered() override { qApp->removeEventFilter(this); }

    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_done)
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            if (auto *widget = qobject_cast<QWidget *>(watched))
                changed(widget->window()->windowHandle());
            return false;
        case QEvent::Expose:
            changed(qobject_cast<QWindow *>(watched));
            return false;
        case QEvent::UpdateRequest: {
            const auto found = m_answered.find(qobject_cast<QWindow *>(watched));
            if (found == m_answered.end())
                return false;
            if (m_changed.erase(found->first) != 0)
                found->first->requestUpdate();
            else
                found->second = true;
            for (const auto &[window, answered] : m_answered)
                if (!answered)
                    return true;
            finish();
            // Not passed on: Qt's widgets would repaint.
            return true;
        }
        default:
            return false;
        }
    }

private:
    // window painted, or may flush without painting: a frame it may commit
    // before its update request comes is one more to be answered.
    void changed(QWindow *window)
    {
        const auto found = m_answered.find(window);
        if (found == m_answered.end())
            return;
        if (found->second) {
            found->second = false;
            window->requestUpdate();
        } else {
            m_changed.insert(window);
        }
    }

    void finish()
    {
        m_done = true;
        if (m_then)
            m_then();
    }

    std::function<void()> m_then;
    std::map<QWindow *, bool> m_answered;
    std::set<QWindow *> m_changed;
    bool m_done = false;
};
