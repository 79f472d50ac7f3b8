#include "platform/accessiblegrid.h"

#include "controls/stringgrid.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>

#include <optional>

namespace {

// The cell's rectangle on the screen; empty while the grid is hidden.
QRect ScreenRect(const TStringGrid *grid, GridCell cell)
{
    if (!grid || !grid->isVisible())
        return {};
    const QRect local = grid->CellRect(cell);
    return local.isEmpty() ? QRect() : QRect(grid->mapToGlobal(local.topLeft()), local.size());
}

class GridAccessible;

// One cell of the grid, addressed by its grid column and row.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    GridCellAccessible(TStringGrid *grid, GridCell cell) : m_grid(grid), m_cell(cell) {}

    // The grid's widget; while the grid is being destroyed it is a TStringGrid
    // no longer, and only its address counts.
    const QWidget *Widget() const { return m_grid; }
    TStringGrid *Grid() const { return qobject_cast<TStringGrid *>(m_grid.data()); }
    GridCell Cell() const { return m_cell; }

    bool isValid() const override
    {
        const TStringGrid *grid = Grid();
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
        return Grid() ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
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
        return Grid()->Cells(m_cell.col, m_cell.row).trimmed();
    }
    // Nobody edits a cell; its text changes only through the program.
    void setText(QAccessible::Text, const QString &) override {}

    QAccessible::Role role() const override
    {
        if (m_cell.IsData())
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
        const QRect shown(Grid()->mapToGlobal(QPoint(0, 0)), Grid()->size());
        state.invisible = !Grid()->isVisible() || !rect().intersects(shown);
        state.disabled = !Grid()->isEnabled();
        const QModelIndex index = m_cell.Index(Grid()->model());
        if (index.isValid()) {
            state.focusable = true;
            state.selectable = true;
            state.selected = Grid()->selectionModel()->isSelected(index);
            state.focused = Grid()->currentIndex() == index;
        }
        return state;
    }

    QRect rect() const override { return isValid() ? ScreenRect(Grid(), m_cell) : QRect(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Header cells have no place in the table's own coordinates.
        if (type == QAccessible::TableCellInterface && m_cell.IsData())
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    // The table cell interface, for data cells only.
    int columnIndex() const override { return m_cell.Section(Qt::Horizontal); }
    int rowIndex() const override { return m_cell.Section(Qt::Vertical); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    bool isSelected() const override
    {
        const QModelIndex index = isValid() ? m_cell.Index(Grid()->model()) : QModelIndex();
        return index.isValid() && Grid()->selectionModel()->isSelected(index);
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

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(TStringGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

    ~GridAccessible() override
    {
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
            if (Cached(it.key(), it.value()))
                QAccessible::deleteAccessibleInterface(it.value());
    }

    TStringGrid *Grid() const { return static_cast<TStringGrid *>(widget()); }

    // The grid's cell, or null when it does not exist. Each cell's
    // interface is made once and kept, so that its identity stays the same
    // for the clients that hold it.
    QAccessibleInterface *Cell(GridCell at) const
    {
        const TStringGrid *grid = Grid();
        if (at.col < 0 || at.row < 0 || at.col >= grid->ColCount() || at.row >= grid->RowCount())
            return nullptr;
        const quint64 key = Key(at);
        if (auto found = m_cells.constFind(key); found != m_cells.constEnd())
            if (QAccessibleInterface *cell = Cached(key, found.value()))
                return cell;
        auto *cell = new GridCellAccessible(Grid(), at);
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

    int childCount() const override { return Grid()->ColCount() * Grid()->RowCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return Cell({index % Grid()->ColCount(), index / Grid()->ColCount()});
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *cell = dynamic_cast<const GridCellAccessible *>(child);
        if (!cell || cell->Widget() != widget() || !cell->isValid())
            return -1;
        return cell->Cell().row * Grid()->ColCount() + cell->Cell().col;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const TStringGrid *grid = Grid();
        if (!grid->isVisible())
            return nullptr;
        const std::optional<GridCell> cell = grid->CellAt(grid->mapFromGlobal(QPoint(x, y)));
        return cell ? Cell(*cell) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const std::optional<GridCell> current = Grid()->CurrentCell();
        return current ? Cell(*current) : nullptr;
    }

    // The table interface, in data cell coordinates.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    int columnCount() const override { return DataCount(Grid()->ColCount()); }
    int rowCount() const override { return DataCount(Grid()->RowCount()); }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (!HasRow(row) || !HasColumn(column))
            return nullptr;
        return Cell(GridCell::AtData(row, column));
    }
    QString columnDescription(int column) const override
    {
        return HasColumn(column) ? Grid()->Cells(GridCell::OfSection(Qt::Horizontal, column).col, 0)
                                 : QString();
    }
    QString rowDescription(int row) const override
    {
        return HasRow(row) ? Grid()->Cells(0, GridCell::OfSection(Qt::Vertical, row).row)
                           : QString();
    }
    int selectedCellCount() const override
    {
        return static_cast<int>(Selection()->selectedIndexes().size());
    }
    int selectedColumnCount() const override
    {
        return static_cast<int>(Selection()->selectedColumns().size());
    }
    int selectedRowCount() const override
    {
        return static_cast<int>(Selection()->selectedRows().size());
    }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        const QModelIndexList selected = Selection()->selectedIndexes();
        for (const QModelIndex &index : selected)
            cells << Cell(GridCell::Of(index));
        return cells;
    }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        const QModelIndexList selected = Selection()->selectedColumns();
        for (const QModelIndex &index : selected)
            columns << index.column();
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        const QModelIndexList selected = Selection()->selectedRows();
        for (const QModelIndex &index : selected)
            rows << index.row();
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return HasColumn(column) && Selection()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override
    {
        return HasRow(row) && Selection()->isRowSelected(row, QModelIndex());
    }
    // The grid keeps one contiguous selection, as with the mouse: selecting a
    // row or column replaces it.
    bool selectRow(int row) override
    {
        return HasRow(row) && Select(RowRange(row), QItemSelectionModel::ClearAndSelect);
    }
    bool selectColumn(int column) override
    {
        return HasColumn(column) &&
               Select(ColumnRange(column), QItemSelectionModel::ClearAndSelect);
    }
    bool unselectRow(int row) override
    {
        return HasRow(row) && Select(RowRange(row), QItemSelectionModel::Deselect);
    }
    bool unselectColumn(int column) override
    {
        return HasColumn(column) && Select(ColumnRange(column), QItemSelectionModel::Deselect);
    }

    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        if (event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged) {
            AnnounceNames(event);
            return;
        }
        // Cells are addressed by position, so only those that the grid no
        // longer has go.
        const TStringGrid *grid = Grid();
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            const GridCell cell = FromKey(it.key());
            if (cell.col < grid->ColCount() && cell.row < grid->RowCount()) {
                ++it;
            } else {
                if (Cached(it.key(), it.value()))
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
    void AnnounceNames(const QAccessibleTableModelChangeEvent *event) const
    {
        // A change without a range is one of the whole table.
        const bool whole = event->firstRow() < 0 || event->firstColumn() < 0;
        const GridCell first = whole ? GridCell::AtData(0, 0)
                                     : GridCell::AtData(event->firstRow(), event->firstColumn());
        const GridCell last = whole ? GridCell::AtData(rowCount() - 1, columnCount() - 1)
                                    : GridCell::AtData(event->lastRow(), event->lastColumn());
        const QRect changed(QPoint(first.col, first.row), QPoint(last.col, last.row));
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
            const GridCell cell = FromKey(it.key());
            if (!changed.contains(cell.col, cell.row))
                continue;
            if (QAccessibleInterface *held = Cached(it.key(), it.value())) {
                QAccessibleEvent renamed(held, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&renamed);
            }
        }
    }

    static quint64 Key(GridCell cell)
    {
        return (quint64(quint32(cell.row)) << 32) | quint32(cell.col);
    }
    static GridCell FromKey(quint64 key)
    {
        return {static_cast<int>(key & 0xffffffffu), static_cast<int>(key >> 32)};
    }

    // The cell kept under id, unless a client has deleted it through
    // QAccessible::deleteAccessibleInterface (the cache may since have given
    // the id to another interface).
    QAccessibleInterface *Cached(quint64 key, QAccessible::Id id) const
    {
        const auto *cell = dynamic_cast<GridCellAccessible *>(QAccessible::accessibleInterface(id));
        if (!cell || cell->Widget() != widget() || Key(cell->Cell()) != key)
            return nullptr;
        return QAccessible::accessibleInterface(id);
    }

    bool HasRow(int row) const { return row >= 0 && row < rowCount(); }
    bool HasColumn(int column) const { return column >= 0 && column < columnCount(); }
    QItemSelectionModel *Selection() const { return Grid()->selectionModel(); }
    QItemSelection RowRange(int row) const
    {
        const QAbstractItemModel *model = Grid()->model();
        return {model->index(row, 0), model->index(row, columnCount() - 1)};
    }
    QItemSelection ColumnRange(int column) const
    {
        const QAbstractItemModel *model = Grid()->model();
        return {model->index(0, column), model->index(rowCount() - 1, column)};
    }
    bool Select(const QItemSelection &range, QItemSelectionModel::SelectionFlags how)
    {
        Selection()->select(range, how);
        return true;
    }

    mutable QHash<quint64, QAccessible::Id> m_cells;
};

QList<QAccessibleInterface *> GridCellAccessible::columnHeaderCells() const
{
    const auto *table = dynamic_cast<GridAccessible *>(parent());
    if (!table || !isValid())
        return {};
    return {table->Cell({m_cell.col, 0})};
}

QList<QAccessibleInterface *> GridCellAccessible::rowHeaderCells() const
{
    const auto *table = dynamic_cast<GridAccessible *>(parent());
    if (!table || !isValid())
        return {};
    return {table->Cell({0, m_cell.row})};
}

QAccessibleInterface *GridAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TStringGrid"))
        if (auto *grid = qobject_cast<TStringGrid *>(object))
            return new GridAccessible(grid);
    return nullptr;
}

} // namespace

void InstallGridAccessibility()
{
    QAccessible::installFactory(GridAccessibleFactory);
}
