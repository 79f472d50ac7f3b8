/*
 * Presents a string grid to accessibility clients as a table and makes the interfaces of its cells
 * on demand. Lookups by child number, screen position, focus or table position are turned into a
 * GridCell and meet in cellInterface, which reuses the interface whose id m_cells keeps or
 * registers a new one. Questions about the selection go to the grid's selection model in data cell
 * coordinates. A model change either announces new names for cells already handed out or drops
 * those outside the grid, and the destructor deletes the ones still kept.
 */
#include "controls/gridaccessible.h"

#include "controls/gridcellaccessible.h"
#include "controls/stringgrid.h"

#include <optional>

namespace {

QAccessibleInterface *gridAccessibleFactory(const QString &className, QObject *object)
{
    // Qt asks for each class name up the object's inheritance chain, so a subclass of TStringGrid
    // is matched too; null leaves the object to other factories.
    if (className == QLatin1String("TStringGrid"))
        if (auto *grid = qobject_cast<TStringGrid *>(object))
            return new GridAccessible(grid);
    return nullptr;
}

quint64 cacheKey(GridCell cell)
{
    // The row fills the upper 32 bits, the column the lower: column 2 of row 1 gives 0x100000002.
    // Going through quint32 keeps a negative column's sign out of the row's bits.
    return (quint64(quint32(cell.row)) << 32) | quint32(cell.col);
}

GridCell cellOfKey(quint64 key)
{
    return {static_cast<int>(key & 0xffffffffu), static_cast<int>(key >> 32)};
}

} // namespace

GridAccessible::GridAccessible(TStringGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    // Registered cells are deleted by id through Qt's cache, not with delete. The check by cached
    // comes first, as an id may meanwhile stand for something else.
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        if (cached(it.key(), it.value()))
            QAccessible::deleteAccessibleInterface(it.value());
}

void GridAccessible::install()
{
    QAccessible::installFactory(gridAccessibleFactory);
}

TStringGrid *GridAccessible::stringGrid() const
{
    return static_cast<TStringGrid *>(widget());
}

QAccessibleInterface *GridAccessible::cellInterface(GridCell at) const
{
    const TStringGrid *grid = stringGrid();
    // The lookups above and below end here, so no interface is made for a position outside the
    // grid.
    if (at.col < 0 || at.row < 0 || at.col >= grid->ColCount() || at.row >= grid->RowCount())
        return nullptr;
    const quint64 key = cacheKey(at);
    if (auto found = m_cells.constFind(key); found != m_cells.constEnd())
        if (QAccessibleInterface *cell = cached(key, found.value()))
            return cell;
    // Reached also when the kept id has gone stale; insert then overwrites it under the same key.
    auto *cell = new GridCellAccessible(stringGrid(), at);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(cell);
    m_cells.insert(key, id);
    return cell;
}

void *GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The table interface is a second base class at its own address, and Qt casts the void pointer
    // straight back to it, so the static_cast must come first.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int GridAccessible::childCount() const
{
    return stringGrid()->ColCount() * stringGrid()->RowCount();
}

QAccessibleInterface *GridAccessible::child(int index) const
{
    // This also keeps ofChild from dividing by zero, since a grid without columns has a childCount
    // of 0. With 4 columns, child 6 is column 2 of row 1.
    if (index < 0 || index >= childCount())
        return nullptr;
    return cellInterface(GridCell::ofChild(index, stringGrid()->ColCount()));
}

int GridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const GridCellAccessible *>(child);
    // A cell of another grid, or one that is no longer valid, is no child of this table.
    if (!cell || cell->gridWidget() != widget() || !cell->isValid())
        return -1;
    return cell->gridCell().childIndex(stringGrid()->ColCount());
}

QAccessibleInterface *GridAccessible::childAt(int x, int y) const
{
    const TStringGrid *grid = stringGrid();
    if (!grid->isVisible())
        return nullptr;
    // Clients give screen coordinates; CellAt is asked in the grid's own.
    const std::optional<GridCell> cell = grid->CellAt(grid->mapFromGlobal(QPoint(x, y)));
    return cell ? cellInterface(*cell) : nullptr;
}

QAccessibleInterface *GridAccessible::focusChild() const
{
    const std::optional<GridCell> current = stringGrid()->CurrentCell();
    return current ? cellInterface(*current) : nullptr;
}

int GridAccessible::columnCount() const
{
    return dataCount(stringGrid()->ColCount());
}

int GridAccessible::rowCount() const
{
    return dataCount(stringGrid()->RowCount());
}

QAccessibleInterface *GridAccessible::cellAt(int row, int column) const
{
    // Row 0, column 0 is the grid's cell {1, 1} here, so header cells cannot be reached through
    // these coordinates.
    if (!hasRow(row) || !hasColumn(column))
        return nullptr;
    return cellInterface(GridCell::atData(row, column));
}

QString GridAccessible::columnDescription(int column) const
{
    // The description is the header cell's text: for data column 2, that of Cells(3, 0).
    return hasColumn(column)
               ? stringGrid()->Cells(GridCell::ofSection(Qt::Horizontal, column).col, 0)
               : QString();
}

QString GridAccessible::rowDescription(int row) const
{
    return hasRow(row) ? stringGrid()->Cells(0, GridCell::ofSection(Qt::Vertical, row).row)
                       : QString();
}

int GridAccessible::selectedCellCount() const
{
    return static_cast<int>(selection()->selectedIndexes().size());
}

int GridAccessible::selectedColumnCount() const
{
    // Qt lists only columns selected over their full height, so a partly covered column adds
    // nothing here, though its cells count in selectedCellCount. Rows work alike.
    return static_cast<int>(selection()->selectedColumns().size());
}

int GridAccessible::selectedRowCount() const
{
    return static_cast<int>(selection()->selectedRows().size());
}

QList<QAccessibleInterface *> GridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    const QModelIndexList selected = selection()->selectedIndexes();
    for (const QModelIndex &index : selected)
        cells << cellInterface(GridCell::of(index));
    return cells;
}

QList<int> GridAccessible::selectedColumns() const
{
    QList<int> columns;
    const QModelIndexList selected = selection()->selectedColumns();
    for (const QModelIndex &index : selected)
        columns << index.column();
    return columns;
}

QList<int> GridAccessible::selectedRows() const
{
    QList<int> rows;
    const QModelIndexList selected = selection()->selectedRows();
    for (const QModelIndex &index : selected)
        rows << index.row();
    return rows;
}

bool GridAccessible::isColumnSelected(int column) const
{
    return hasColumn(column) && selection()->isColumnSelected(column, QModelIndex());
}

bool GridAccessible::isRowSelected(int row) const
{
    return hasRow(row) && selection()->isRowSelected(row, QModelIndex());
}

bool GridAccessible::selectRow(int row)
{
    // A row that does not exist gives false and leaves the selection alone, as rowRange is then
    // not called.
    return hasRow(row) && select(rowRange(row), QItemSelectionModel::ClearAndSelect);
}

bool GridAccessible::selectColumn(int column)
{
    return hasColumn(column) && select(columnRange(column), QItemSelectionModel::ClearAndSelect);
}

bool GridAccessible::unselectRow(int row)
{
    return hasRow(row) && select(rowRange(row), QItemSelectionModel::Deselect);
}

bool GridAccessible::unselectColumn(int column)
{
    return hasColumn(column) && select(columnRange(column), QItemSelectionModel::Deselect);
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // New data moves no cell, so the interfaces stay and only their names are announced.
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
            // The interface goes before the entry, whose id is needed to find it. erase returns
            // the next entry, so only the other branch steps on. With RowCount down to 3, cells of
            // row 3 and beyond go.
            if (cached(it.key(), it.value()))
                QAccessible::deleteAccessibleInterface(it.value());
            it = m_cells.erase(it);
        }
    }
}

// Qt's bridge passes a table's data change on to no client (Qt 6.4 and 6.8),
// trusting that clients do not keep what a table's cells say. The AT-SPI
// library does keep the names it has read, and a screen reader reads a row
// from there (Orca 48 does): after a command it would read the lessons from
// before it. A name change for each cell that a client holds (it has been
// asked for, so it has an interface here) and that the change covers brings
// those names up to date; cells that nobody has read need none.
void GridAccessible::announceNames(const QAccessibleTableModelChangeEvent *event) const
{
    // A change without a range is one of the whole table.
    const bool whole = event->firstRow() < 0 || event->firstColumn() < 0;
    // The event counts data cells, the keys grid cells. In a grid of 4 columns and 3 rows, a
    // change of the whole table covers columns 1 to 3 and rows 1 to 2.
    const GridCell first =
        whole ? GridCell::atData(0, 0) : GridCell::atData(event->firstRow(), event->firstColumn());
    const GridCell last = whole ? GridCell::atData(rowCount() - 1, columnCount() - 1)
                                : GridCell::atData(event->lastRow(), event->lastColumn());
    // A QRect made from two corner points includes both, so a change of a single cell still
    // contains that cell.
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

// The cell kept under id, unless a client has deleted it through
// QAccessible::deleteAccessibleInterface (the cache may since have given the
// id to another interface).
QAccessibleInterface *GridAccessible::cached(quint64 key, QAccessible::Id id) const
{
    // An unknown id gives null, which dynamic_cast passes on. Comparing the widget and the key
    // rules out a cell of another grid or position.
    const auto *cell = dynamic_cast<GridCellAccessible *>(QAccessible::accessibleInterface(id));
    if (!cell || cell->gridWidget() != widget() || cacheKey(cell->gridCell()) != key)
        return nullptr;
    // cell points to const, so the interface to hand out is fetched again.
    return QAccessible::accessibleInterface(id);
}

QItemSelectionModel *GridAccessible::selection() const
{
    return stringGrid()->selectionModel();
}

QItemSelection GridAccessible::rowRange(int row) const
{
    const QAbstractItemModel *model = stringGrid()->model();
    // Both corners are inclusive and in Qt's own counting, hence no shift for the header column.
    return {model->index(row, 0), model->index(row, columnCount() - 1)};
}

QItemSelection GridAccessible::columnRange(int column) const
{
    const QAbstractItemModel *model = stringGrid()->model();
    return {model->index(0, column), model->index(rowCount() - 1, column)};
}

bool GridAccessible::select(const QItemSelection &range, QItemSelectionModel::SelectionFlags how)
{
    // The result is true so that callers can join it to their range check with &&; false then
    // means that the row or column does not exist.
    selection()->select(range, how);
    return true;
}
