/*
 * Installs the grids' accessibility factory, the request filter in builds with STUNDENPLAN_ATSPI,
 * and the lost-display handler.
 */
#include "clientguards.h"

#include "accessiblegrid.h"
#include "lostdisplay.h"
#ifdef STUNDENPLAN_ATSPI
#include "atspifilter.h"
#endif

#include <QAccessible>

void InstallClientGuards()
{
    QAccessible::installFactory(StringGridAccessibleFactory);
#ifdef STUNDENPLAN_ATSPI
    InstallAtSpiRequestFilter();
#endif
    InstallLostDisplayHandler();
}
