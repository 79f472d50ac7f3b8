#pragma once

#include "controls/gridcell.h"
#include "controls/stringgrid.h"

#include <QAccessible>
#include <QPointer>

// One cell of the grid, addressed by its grid column and row.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    GridCellAccessible(TStringGrid *grid, GridCell cell) : m_grid(grid), m_cell(cell) {}

    // The grid's widget; while the grid is being destroyed it is a TStringGrid
    // no longer, and only its address counts.
    const QWidget *gridWidget() const { return m_grid; }
    TStringGrid *stringGrid() const { return qobject_cast<TStringGrid *>(m_grid.data()); }
    GridCell gridCell() const { return m_cell; }

    bool isValid() const override
    {
        const TStringGrid *grid = stringGrid();
        return grid && m_cell.col < grid->ColCount() && m_cell.row < grid->RowCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        const QAccessibleInterface *table = parent();
        return table ? table->window() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return stringGrid() ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        // A cell that shows nothing reads as empty: "Stundenplan löschen"
        // blanks a lesson with a space, which a screen reader would say.
        return stringGrid()->Cells(m_cell.col, m_cell.row).trimmed();
    }
    // Nobody edits a cell; its text changes only through the program.
    void setText(QAccessible::Text, const QString &) override {}

    QAccessible::Role role() const override
    {
        if (m_cell.isData())
            return QAccessible::Cell;
        // The corner heads the header row by its text ("Fächer"). Without
        // one it is an empty cell, which a screen reader passes over, where
        // it would announce an empty header by its role.
        if (m_cell.col == 0 && m_cell.row == 0)
            return text(QAccessible::Name).isEmpty() ? QAccessible::Cell : QAccessible::RowHeader;
        return m_cell.col == 0 ? QAccessible::RowHeader : QAccessible::ColumnHeader;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QRect shown(stringGrid()->mapToGlobal(QPoint(0, 0)), stringGrid()->size());
        state.invisible = !stringGrid()->isVisible() || !rect().intersects(shown);
        state.disabled = !stringGrid()->isEnabled();
        const QModelIndex index = m_cell.index(stringGrid()->model());
        if (index.isValid()) {
            state.focusable = true;
            state.selectable = true;
            state.selected = stringGrid()->selectionModel()->isSelected(index);
            state.focused = stringGrid()->currentIndex() == index;
        }
        return state;
    }

    QRect rect() const override;

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Header cells have no place in the table's own coordinates.
        if (type == QAccessible::TableCellInterface && m_cell.isData())
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    // The table cell interface, for data cells only.
    int columnIndex() const override { return m_cell.section(Qt::Horizontal); }
    int rowIndex() const override { return m_cell.section(Qt::Vertical); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    bool isSelected() const override
    {
        const QModelIndex index = isValid() ? m_cell.index(stringGrid()->model()) : QModelIndex();
        return index.isValid() && stringGrid()->selectionModel()->isSelected(index);
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    QAccessibleInterface *table() const override { return parent(); }

private:
    // Guarded as a widget: QPointer<TStringGrid> would cast a grid that is
    // being destroyed.
    QPointer<QWidget> m_grid;
    GridCell m_cell;
};
