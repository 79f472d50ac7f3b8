#include "controls/gridcellaccessible.h"

#include "controls/stringgrid.h"

GridCellAccessible::GridCellAccessible(TStringGrid *grid, GridCell cell)
    : m_grid(grid), m_cell(cell)
{
}

TStringGrid *GridCellAccessible::stringGrid() const
{
    return qobject_cast<TStringGrid *>(m_grid.data());
}

bool GridCellAccessible::isValid() const
{
    const TStringGrid *grid = stringGrid();
    return grid && m_cell.col < grid->ColCount() && m_cell.row < grid->RowCount();
}

QWindow *GridCellAccessible::window() const
{
    const QAccessibleInterface *table = parent();
    return table ? table->window() : nullptr;
}

QAccessibleInterface *GridCellAccessible::parent() const
{
    return stringGrid() ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
}

QString GridCellAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return {};
    // A cell that shows nothing reads as empty: "Stundenplan löschen" blanks
    // a lesson with a space, which a screen reader would say.
    return stringGrid()->Cells(m_cell.col, m_cell.row).trimmed();
}

QAccessible::Role GridCellAccessible::role() const
{
    if (m_cell.isData())
        return QAccessible::Cell;
    // The corner heads the header row by its text ("Fächer"). Without one it
    // is an empty cell, which a screen reader passes over, where it would
    // announce an empty header by its role.
    if (m_cell.isCorner())
        return text(QAccessible::Name).isEmpty() ? QAccessible::Cell : QAccessible::RowHeader;
    return m_cell.col == 0 ? QAccessible::RowHeader : QAccessible::ColumnHeader;
}

QAccessible::State GridCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid())
        return state;
    const TStringGrid *grid = stringGrid();
    const QRect shown(grid->mapToGlobal(QPoint(0, 0)), grid->size());
    state.invisible = !grid->isVisible() || !rect().intersects(shown);
    state.disabled = !grid->isEnabled();
    const QModelIndex index = m_cell.index(grid->model());
    if (index.isValid()) {
        state.focusable = true;
        state.selectable = true;
        state.selected = grid->selectionModel()->isSelected(index);
        state.focused = grid->currentIndex() == index;
    }
    return state;
}

// The cell's rectangle on the screen; empty while the grid is hidden.
QRect GridCellAccessible::rect() const
{
    const TStringGrid *grid = isValid() ? stringGrid() : nullptr;
    if (!grid || !grid->isVisible())
        return {};
    const QRect local = grid->CellRect(m_cell);
    return local.isEmpty() ? QRect() : QRect(grid->mapToGlobal(local.topLeft()), local.size());
}

void *GridCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Header cells have no place in the table's own coordinates.
    if (type == QAccessible::TableCellInterface && m_cell.isData())
        return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
}

bool GridCellAccessible::isSelected() const
{
    const QModelIndex index = isValid() ? m_cell.index(stringGrid()->model()) : QModelIndex();
    return index.isValid() && stringGrid()->selectionModel()->isSelected(index);
}

QList<QAccessibleInterface *> GridCellAccessible::columnHeaderCells() const
{
    return headerCell({m_cell.col, 0});
}

QList<QAccessibleInterface *> GridCellAccessible::rowHeaderCells() const
{
    return headerCell({0, m_cell.row});
}

QList<QAccessibleInterface *> GridCellAccessible::headerCell(GridCell at) const
{
    QAccessibleInterface *table = parent();
    if (!table || !isValid())
        return {};
    QAccessibleInterface *header = table->child(at.childIndex(stringGrid()->ColCount()));
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}
