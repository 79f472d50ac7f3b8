/*
 * Registers a factory through which Qt obtains the grid's accessible table.
 */
#include "platform/accessiblegrid.h"

#include "controls/stringgrid.h"
#include "platform/accessiblegridtable.h"

namespace {

QAccessibleInterface *gridAccessibleFactory(const QString &className, QObject *object)
{
    // Qt retries with each base class name, so derived grids match too.
    if (className == QLatin1String("TStringGrid"))
        if (auto *grid = qobject_cast<TStringGrid *>(object))
            return new GridAccessible(grid);
    return nullptr;
}

} // namespace

void installGridAccessibility()
{
    QAccessible::installFactory(gridAccessibleFactory);
}
