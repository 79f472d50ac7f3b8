// The texts of a TStringGrid, for Qt's table view: the data cells are the
// model's items, the header row and the header column its header data, and
// the corner's text is kept beside them.
//
// The grid's counts (gridColCount, gridRowCount) include the header column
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

    int gridColCount() const { return m_colCount; }
    int gridRowCount() const { return m_rowCount; }
    bool contains(GridCell cell) const
    {
        return cell.col >= 0 && cell.row >= 0 && cell.col < m_colCount && cell.row < m_rowCount;
    }

    // The cell's text; cell must exist.
    const QString &cellText(GridCell cell) const { return m_cells.at(offset(cell)); }
    // Stores text; false when nothing changed (the empty text on an empty
    // cell). Outside an update the views hear of it at once.
    bool setCellText(GridCell cell, const QString &text);

    // Between these, the views hear of the cells written only at the end,
    // as one change.
    void beginUpdate() { ++m_updating; }
    void endUpdate();

    // Keeps the texts of the cells that remain.
    void resize(int colCount, int rowCount);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The corner's text changed: it is neither an item nor header data.
    void cornerChanged();

private:
    // The cells written since the last notice: the smallest ranges of data
    // cells, header row and header column that hold them, and the corner.
    struct Changes
    {
        QRect data; // in Qt's table: x is the column, y the row
        int firstColumn = -1, lastColumn = -1;
        int firstRow = -1, lastRow = -1;
        bool corner = false;

        void add(GridCell cell);
    };

    int offset(GridCell cell) const { return cell.row * m_colCount + cell.col; }
    void notify(const Changes &changes);

    int m_colCount = 5;
    int m_rowCount = 5;
    QVector<QString> m_cells; // row by row, m_colCount to a row
    int m_updating = 0;
    Changes m_changed;
};
