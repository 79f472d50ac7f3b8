/*
 * Keeps the grid's texts in one flat array and serves them to Qt as items or header data.
 * setCellText tells the views at once or, during an update, gathers the cell into pending changes
 * that the outermost endUpdate sends. Changing the counts rebuilds the array inside a model reset.
 */
#include "controls/gridmodel.h"

namespace {

// Widens the range [first, last] to hold n; -1 marks an empty range.
void widen(int &first, int &last, int n)
{
    // An empty range (-1, -1) given 3 becomes (3, 3), and given 1 next, (1, 3).
    first = first < 0 ? n : qMin(first, n);
    last = qMax(last, n);
}

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_cells.resize(m_colCount * m_rowCount);
}

bool GridModel::setCellText(GridCell cell, const QString &text)
{
    QString &stored = m_cells[offset(cell)];
    // Only empty over empty counts as no change; writing the same non-empty text again still
    // notifies.
    if (stored.isEmpty() && text.isEmpty())
        return false;
    stored = text;
    if (m_updating > 0) {
        m_changed.add(cell);
    } else {
        Changes changes;
        changes.add(cell);
        notify(changes);
    }
    return true;
}

void GridModel::endUpdate()
{
    if (--m_updating > 0)
        return;
    // Cleared before the notice goes out, so that a cell written by a slot in a new update is not
    // lost.
    const Changes changed = m_changed;
    m_changed = {};
    notify(changed);
}

void GridModel::resize(int colCount, int rowCount)
{
    if (colCount == m_colCount && rowCount == m_rowCount)
        return;
    beginResetModel();
    QVector<QString> cells(colCount * rowCount);
    // cellText finds old cells by the old column count, so the counts change only after the copy:
    // from 5 to 6 columns, cell (0, 1) moves from offset 5 to 6.
    for (int row = 0; row < qMin(rowCount, m_rowCount); ++row)
        for (int col = 0; col < qMin(colCount, m_colCount); ++col)
            cells[row * colCount + col] = cellText({col, row});
    m_cells.swap(cells);
    m_colCount = colCount;
    m_rowCount = rowCount;
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : dataCount(m_rowCount);
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : dataCount(m_colCount);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return cellText(GridCell::of(index));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const GridCell cell = GridCell::ofSection(orientation, section);
    if (section < 0 || !contains(cell))
        return {};
    return cellText(cell);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void GridModel::Changes::add(GridCell cell)
{
    if (cell.isData()) {
        // The union may take in cells nobody wrote: (0, 0) and (2, 3) give 3 columns by 4 rows.
        data |= QRect(cell.section(Qt::Horizontal), cell.section(Qt::Vertical), 1, 1);
    } else if (cell.isCorner()) {
        corner = true;
    } else if (cell.row == 0) {
        widen(firstColumn, lastColumn, cell.section(Qt::Horizontal));
    } else {
        widen(firstRow, lastRow, cell.section(Qt::Vertical));
    }
}

void GridModel::notify(const Changes &changes)
{
    if (changes.firstColumn >= 0)
        emit headerDataChanged(Qt::Horizontal, changes.firstColumn, changes.lastColumn);
    if (changes.firstRow >= 0)
        emit headerDataChanged(Qt::Vertical, changes.firstRow, changes.lastRow);
    if (changes.corner)
        emit cornerChanged();
    // QRect's bottom and right are inclusive, as dataChanged expects.
    if (!changes.data.isEmpty())
        emit dataChanged(index(changes.data.top(), changes.data.left()),
                         index(changes.data.bottom(), changes.data.right()), {Qt::DisplayRole});
}
