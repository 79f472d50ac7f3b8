/*
 * Adds or takes off the one header row and column by which the grid's cells and Qt's indexes
 * differ.
 */
#include "controls/gridcell.h"

#include <QAbstractItemModel>

GridCell GridCell::of(const QModelIndex &index)
{
    return {index.column() + 1, index.row() + 1};
}

GridCell GridCell::ofSection(Qt::Orientation orientation, int section)
{
    // Section 2 of the header row is {3, 0}.
    return orientation == Qt::Horizontal ? GridCell{section + 1, 0} : GridCell{0, section + 1};
}

QModelIndex GridCell::index(const QAbstractItemModel *model) const
{
    return isData() ? model->index(row - 1, col - 1) : QModelIndex();
}
