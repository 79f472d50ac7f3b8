#include "controls/gridmodel.h"

namespace {

// Widens the range [first, last] to hold n; -1 marks an empty range.
void Widen(int &first, int &last, int n)
{
    first = first < 0 ? n : qMin(first, n);
    last = qMax(last, n);
}

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_cells.resize(m_colCount * m_rowCount);
}

bool GridModel::SetCell(GridCell cell, const QString &text)
{
    QString &stored = m_cells[Offset(cell)];
    if (stored.isEmpty() && text.isEmpty())
        return false;
    stored = text;
    if (m_updating > 0) {
        m_changed.Add(cell);
    } else {
        Changes changes;
        changes.Add(cell);
        Notify(changes);
    }
    return true;
}

void GridModel::EndUpdate()
{
    if (--m_updating > 0)
        return;
    const Changes changed = m_changed;
    m_changed = {};
    Notify(changed);
}

void GridModel::Resize(int colCount, int rowCount)
{
    if (colCount == m_colCount && rowCount == m_rowCount)
        return;
    beginResetModel();
    QVector<QString> cells(colCount * rowCount);
    for (int row = 0; row < qMin(rowCount, m_rowCount); ++row)
        for (int col = 0; col < qMin(colCount, m_colCount); ++col)
            cells[row * colCount + col] = Cell({col, row});
    m_cells.swap(cells);
    m_colCount = colCount;
    m_rowCount = rowCount;
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : DataCount(m_rowCount);
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : DataCount(m_colCount);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return Cell(GridCell::Of(index));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const GridCell cell = GridCell::OfSection(orientation, section);
    if (section < 0 || !Contains(cell))
        return {};
    return Cell(cell);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void GridModel::Changes::Add(GridCell cell)
{
    if (cell.IsData()) {
        data |= QRect(cell.Section(Qt::Horizontal), cell.Section(Qt::Vertical), 1, 1);
    } else if (cell.IsCorner()) {
        corner = true;
    } else if (cell.row == 0) {
        Widen(firstColumn, lastColumn, cell.Section(Qt::Horizontal));
    } else {
        Widen(firstRow, lastRow, cell.Section(Qt::Vertical));
    }
}

void GridModel::Notify(const Changes &changes)
{
    if (changes.firstColumn >= 0)
        emit headerDataChanged(Qt::Horizontal, changes.firstColumn, changes.lastColumn);
    if (changes.firstRow >= 0)
        emit headerDataChanged(Qt::Vertical, changes.firstRow, changes.lastRow);
    if (changes.corner)
        emit CornerChanged();
    if (!changes.data.isEmpty())
        emit dataChanged(index(changes.data.top(), changes.data.left()),
                         index(changes.data.bottom(), changes.data.right()), {Qt::DisplayRole});
}
