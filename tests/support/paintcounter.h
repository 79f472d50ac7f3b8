// Counts the paint events of the widgets it watches (installEventFilter), to
// show how often a command or an activation repaints a grid.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Waits until every paint that marker's window has been asked for is done:
// Qt paints what is dirty in a window together, so that once a paint of
// marker asked for now has come, so has every paint asked for before it.
// False when it did not come within timeout milliseconds.
inline bool paintsDone(QWidget *marker, int timeout = 5000)
{
    PaintCounter painted;
    marker->installEventFilter(&painted);
    marker->update();
    const bool done = QTest::qWaitFor([&painted] { return painted.paints > 0; }, timeout);
    marker->removeEventFilter(&painted);
    return done;
}
