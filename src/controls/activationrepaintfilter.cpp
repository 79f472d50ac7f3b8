/*
 * Returning true stops window activation and deactivation events before the watched object.
 */
#include "controls/activationrepaintfilter.h"

#include <QEvent>

bool ActivationRepaintFilter::eventFilter(QObject *, QEvent *event)
{
    return event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
}
