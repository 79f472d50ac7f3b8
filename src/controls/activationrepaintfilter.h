#pragma once

#include <QObject>

// Qt's item views repaint themselves whole whenever their window is
// activated or deactivated. A grid looks the same either way (the palette's
// active and inactive colours are the same, and the focus box follows the
// focus on its own), so the grid holds these events back from itself and
// from its parts. Installed on the grid as an event filter.
class ActivationRepaintFilter : public QObject
{
public:
    explicit ActivationRepaintFilter(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
