#pragma once

#include "controls/gridcell.h"
#include "controls/stringgrid.h"
#include "platform/accessiblegridcell.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>

#include <optional>

// What a screen reader sees of a TStringGrid: a table of all its cells.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(TStringGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

    ~GridAccessible() override
    {
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
            if (cached(it.key(), it.value()))
                QAccessible::deleteAccessibleInterface(it.value());
    }

    TStringGrid *stringGrid() const { return static_cast<TStringGrid *>(widget()); }

    // The grid's cell, or null when it does not exist. Each cell's
    // interface is made once and kept, so that its identity stays the same
    // for the clients that hold it.
    QAccessibleInterface *cellInterface(GridCell at) const
    {
        const TStringGrid *grid = stringGrid();
        if (at.col < 0 || at.row < 0 || at.col >= grid->ColCount() || at.row >= grid->RowCount())
            return nullptr;
        const quint64 key = cacheKey(at);
        if (auto found = m_cells.constFind(key); found != m_cells.constEnd())
            if (QAccessibleInterface *cell = cached(key, found.value()))
                return cell;
        auto *cell = new GridCellAccessible(stringGrid(), at);
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(cell);
        m_cells.insert(key, id);
        return cell;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return stringGrid()->ColCount() * stringGrid()->RowCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return cellInterface({index % stringGrid()->ColCount(), index / stringGrid()->ColCount()});
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *cell = dynamic_cast<const GridCellAccessible *>(child);
        if (!cell || cell->gridWidget() != widget() || !cell->isValid())
            return -1;
        return cell->gridCell().row * stringGrid()->ColCount() + cell->gridCell().col;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const TStringGrid *grid = stringGrid();
        if (!grid->isVisible())
            return nullptr;
        const std::optional<GridCell> cell = grid->CellAt(grid->mapFromGlobal(QPoint(x, y)));
        return cell ? cellInterface(*cell) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const std::optional<GridCell> current = stringGrid()->CurrentCell();
        return current ? cellInterface(*current) : nullptr;
    }

    // The table interface, in data cell coordinates.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    int columnCount() const override { return dataCount(stringGrid()->ColCount()); }
    // Qt's table holds the data cells only; the header row is the grid's RowCount's first.
    int rowCount() const override { return dataCount(stringGrid()->RowCount()); }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (!hasRow(row) || !hasColumn(column))
            return nullptr;
        return cellInterface(GridCell::atData(row, column));
    }
    QString columnDescription(int column) const override
    {
        return hasColumn(column)
                   ? stringGrid()->Cells(GridCell::ofSection(Qt::Horizontal, column).col, 0)
                   : QString();
    }
    QString rowDescription(int row) const override
    {
        return hasRow(row) ? stringGrid()->Cells(0, GridCell::ofSection(Qt::Vertical, row).row)
                           : QString();
    }
    int selectedCellCount() const override
    {
        return static_cast<int>(selection()->selectedIndexes().size());
    }
    int selectedColumnCount() const override
    {
        return static_cast<int>(selection()->selectedColumns().size());
    }
    int selectedRowCount() const override
    {
        return static_cast<int>(selection()->selectedRows().size());
    }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        const QModelIndexList selected = selection()->selectedIndexes();
        for (const QModelIndex &index : selected)
            cells << cellInterface(GridCell::of(index));
        return cells;
    }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        const QModelIndexList selected = selection()->selectedColumns();
        for (const QModelIndex &index : selected)
            columns << index.column();
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        const QModelIndexList selected = selection()->selectedRows();
        for (const QModelIndex &index : selected)
            rows << index.row();
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return hasColumn(column) && selection()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override
    {
        return hasRow(row) && selection()->isRowSelected(row, QModelIndex());
    }
    // The grid keeps one contiguous selection, as with the mouse: selecting a
    // row or column replaces it.
    bool selectRow(int row) override
    {
        return hasRow(row) && select(rowRange(row), QItemSelectionModel::ClearAndSelect);
    }
    bool selectColumn(int column) override
    {
        return hasColumn(column) &&
               select(columnRange(column), QItemSelectionModel::ClearAndSelect);
    }
    bool unselectRow(int row) override
    {
        return hasRow(row) && select(rowRange(row), QItemSelectionModel::Deselect);
    }
    bool unselectColumn(int column) override
    {
        return hasColumn(column) && select(columnRange(column), QItemSelectionModel::Deselect);
    }

    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        if (event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged) {
            announceNames(event);
            return;
        }
        // Cells are addressed by position, so only those that the grid no
        // longer has go.
        const TStringGrid *grid = stringGrid();
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            const GridCell cell = cellOfKey(it.key());
            if (cell.col < grid->ColCount() && cell.row < grid->RowCount()) {
                ++it;
            } else {
                if (cached(it.key(), it.value()))
                    QAccessible::deleteAccessibleInterface(it.value());
                it = m_cells.erase(it);
            }
        }
    }

private:
    // Qt's bridge passes a table's data change on to no client (Qt 6.4 and
    // 6.8), trusting that clients do not keep what a table's cells say. The
    // AT-SPI library does keep the names it has read, and Orca 48 reads a
    // row from there: after a command it would read the lessons from before
    // it. A name change for each cell that a client holds (it has been asked
    // for, so it has an interface here) and that the change covers brings
    // those names up to date; cells that nobody has read need none.
    void announceNames(const QAccessibleTableModelChangeEvent *event) const
    {
        // A change without a range is one of the whole table.
        const bool whole = event->firstRow() < 0 || event->firstColumn() < 0;
        const GridCell first = whole ? GridCell::atData(0, 0)
                                     : GridCell::atData(event->firstRow(), event->firstColumn());
        const GridCell last = whole ? GridCell::atData(rowCount() - 1, columnCount() - 1)
                                    : GridCell::atData(event->lastRow(), event->lastColumn());
        const QRect changed(QPoint(first.col, first.row), QPoint(last.col, last.row));
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
            const GridCell cell = cellOfKey(it.key());
            if (!changed.contains(cell.col, cell.row))
                continue;
            if (QAccessibleInterface *held = cached(it.key(), it.value())) {
                QAccessibleEvent renamed(held, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&renamed);
            }
        }
    }

    static quint64 cacheKey(GridCell cell)
    {
        return (quint64(quint32(cell.row)) << 32) | quint32(cell.col);
    }
    static GridCell cellOfKey(quint64 key)
    {
        return {static_cast<int>(key & 0xffffffffu), static_cast<int>(key >> 32)};
    }

    // The cell kept under id, unless a client has deleted it through
    // QAccessible::deleteAccessibleInterface (the cache may since have given
    // the id to another interface).
    QAccessibleInterface *cached(quint64 key, QAccessible::Id id) const
    {
        const auto *cell = dynamic_cast<GridCellAccessible *>(QAccessible::accessibleInterface(id));
        if (!cell || cell->gridWidget() != widget() || cacheKey(cell->gridCell()) != key)
            return nullptr;
        return QAccessible::accessibleInterface(id);
    }

    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    bool hasColumn(int column) const { return column >= 0 && column < columnCount(); }
    QItemSelectionModel *selection() const { return stringGrid()->selectionModel(); }
    QItemSelection rowRange(int row) const
    {
        const QAbstractItemModel *model = stringGrid()->model();
        return {model->index(row, 0), model->index(row, columnCount() - 1)};
    }
    QItemSelection columnRange(int column) const
    {
        const QAbstractItemModel *model = stringGrid()->model();
        return {model->index(0, column), model->index(rowCount() - 1, column)};
    }
    bool select(const QItemSelection &range, QItemSelectionModel::SelectionFlags how)
    {
        selection()->select(range, how);
        return true;
    }

    mutable QHash<quint64, QAccessible::Id> m_cells;
};
