// Where a cell of a TStringGrid is, in the ways of counting that meet in the
// grid.
//
// The grid counts all of its cells, column first, both from 0: column 0 and
// row 0 are its fixed header column and header row (Cells[col, row],
// ColCount, RowCount). Qt's table counts the data cells alone, row first
// (QModelIndex, the model's rowCount and columnCount), and its headers count
// their sections from the first data column or row. Accessibility clients
// number all of the grid's cells as the table's children, row by row.
// GridCell is the one place where one turns into another.
#pragma once

#include <Qt>

class QAbstractItemModel;
class QModelIndex;

struct GridCell
{
    int col = 0;
    int row = 0;

    friend bool operator==(const GridCell &, const GridCell &) = default;

    bool isCorner() const { return col == 0 && row == 0; }
    // Not a header cell: a cell of Qt's table.
    bool isData() const { return col > 0 && row > 0; }

    // The data cell at index of Qt's table.
    static GridCell of(const QModelIndex &index);
    // The data cell at row and column as Qt's table counts them.
    static GridCell atData(int row, int column) { return {column + 1, row + 1}; }
    // The header cell of section in the header of orientation: the header
    // row (Qt::Horizontal) or the header column (Qt::Vertical).
    static GridCell ofSection(Qt::Orientation orientation, int section);
    // The cell that is child number index of a grid of colCount columns.
    static GridCell ofChild(int index, int colCount)
    {
        return {index % colCount, index / colCount};
    }

    // Qt's index of this data cell in model; invalid for a header cell.
    QModelIndex index(const QAbstractItemModel *model) const;
    // The column (Qt::Horizontal) or row (Qt::Vertical) as the header of
    // that orientation counts its sections; -1 for the header column or row.
    int section(Qt::Orientation orientation) const
    {
        return (orientation == Qt::Horizontal ? col : row) - 1;
    }
    // Its number among the children of a grid of colCount columns.
    int childIndex(int colCount) const { return row * colCount + col; }
};

// How many data columns or rows there are among count columns or rows of a
// grid.
constexpr int dataCount(int gridCount)
{
    return gridCount - 1;
}
