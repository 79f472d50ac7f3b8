// The texts of a TStringGrid, for Qt's table view: the data cells are the
// model's items, the header row and the header column its header data, and
// the corner's text is kept beside them.
//
// The grid's counts (GridColCount, GridRowCount) include the header column
// and row; Qt's (columnCount, rowCount) do not. GridCell converts between
// them.
#pragma once

#include "controls/gridcell.h"

#include <QAbstractTableModel>
#include <QRect>
#include <QVector>

class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridModel(QObject *parent);

    int GridColCount() const { return m_colCount; }
    int GridRowCount() const { return m_rowCount; }
    bool Contains(GridCell cell) const
    {
        return cell.col >= 0 && cell.row >= 0 && cell.col < m_colCount && cell.row < m_rowCount;
    }

    // The cell's text; cell must exist.
    const QString &Cell(GridCell cell) const { return m_cells.at(Offset(cell)); }
    // Stores text; false when nothing changed (the empty text on an empty
    // cell). Outside an update the views hear of it at once.
    bool SetCell(GridCell cell, const QString &text);

    // Between these, the views hear of the cells written only at the end,
    // as one change.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    // Keeps the texts of the cells that remain.
    void Resize(int colCount, int rowCount);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The corner's text changed: it is neither an item nor header data.
    void CornerChanged();

private:
    // The cells written since the last notice: the smallest ranges of data
    // cells, header row and header column that hold them, and the corner.
    struct Changes
    {
        QRect data; // in Qt's table: x is the column, y the row
        int firstColumn = -1, lastColumn = -1;
        int firstRow = -1, lastRow = -1;
        bool corner = false;

        void Add(GridCell cell);
    };

    int Offset(GridCell cell) const { return cell.row * m_colCount + cell.col; }
    void Notify(const Changes &changes);

    int m_colCount = 5;
    int m_rowCount = 5;
    QVector<QString> m_cells; // row by row, m_colCount to a row
    int m_updating = 0;
    Changes m_changed;
};
