/*
 * Places a cell on the screen and finds its headers through the parent table, whose cellInterface
 * reuses the cells it has cached.
 */
#include "platform/accessiblegridcell.h"

#include "platform/accessiblegridtable.h"

namespace {

// The cell's rectangle on the screen; empty while the grid is hidden.
QRect screenRect(const TStringGrid *grid, GridCell cell)
{
    if (!grid || !grid->isVisible())
        return {};
    const QRect local = grid->CellRect(cell);
    // Without the check, a cell that does not exist would still get a screen position.
    return local.isEmpty() ? QRect() : QRect(grid->mapToGlobal(local.topLeft()), local.size());
}

} // namespace

QRect GridCellAccessible::rect() const
{
    return isValid() ? screenRect(stringGrid(), m_cell) : QRect();
}

QList<QAccessibleInterface *> GridCellAccessible::columnHeaderCells() const
{
    const auto *table = dynamic_cast<GridAccessible *>(parent());
    if (!table || !isValid())
        return {};
    // The cell at column 3, row 2 gets {3, 0} here and {0, 2} from rowHeaderCells.
    return {table->cellInterface({m_cell.col, 0})};
}

QList<QAccessibleInterface *> GridCellAccessible::rowHeaderCells() const
{
    const auto *table = dynamic_cast<GridAccessible *>(parent());
    if (!table || !isValid())
        return {};
    return {table->cellInterface({0, m_cell.row})};
}
