// A grid of texts with one fixed header row and one fixed header column.
//
// Cells are addressed column first, both counted from 0; row 0 and column 0
// are the header cells (see GridCell). The texts live in the grid's model;
// the view is a QTableView, so that keyboard navigation, range selection and
// scrolling come from Qt. The header row and column are Qt's headers and stay
// in place while the data cells scroll. Nobody can edit a cell: texts change
// only through SetCells.
#pragma once

#include "controls/gridcell.h"

#include <QTableView>

#include <optional>

class CornerCell;
class GridModel;

class TStringGrid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
    Q_PROPERTY(TScrollStyle ScrollBars READ ScrollBars WRITE SetScrollBars)

public:
    // ssAutoBoth: a scroll bar shows while the cells do not fit; ssNone: never.
    enum TScrollStyle { ssNone, ssAutoBoth };
    Q_ENUM(TScrollStyle)

    explicit TStringGrid(QWidget *parent = nullptr);

    // The grid's columns and rows, the header column and row included.
    int ColCount() const;
    void SetColCount(int count);
    int RowCount() const;
    void SetRowCount(int count);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int width);
    // The height of every row, the header row included: fixed when the grid is
    // created from its font's text height (that of "Fj").
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle style);

    // The text last stored for the cell; empty for a cell never written.
    QString Cells(int col, int row) const;
    // Stores a copy of text; the empty text removes the cell's text.
    // Virtual, as in the component library's string grid, so that a derived
    // grid can act on every write.
    virtual void SetCells(int col, int row, const QString &text);

    // Holds back the view's notice of cell writes while it lives, and then
    // gives it as one change, however the scope ends: a command that writes
    // many cells repaints them together.
    class UpdateScope
    {
    public:
        explicit UpdateScope(TStringGrid &grid);
        ~UpdateScope();
        UpdateScope(const UpdateScope &) = delete;
        UpdateScope &operator=(const UpdateScope &) = delete;

    private:
        TStringGrid &m_grid;
    };

    // Where the cell is shown, in the grid's own coordinates (header cells
    // included), whether or not it is scrolled out of sight; empty for a cell
    // that does not exist.
    QRect CellRect(GridCell cell) const;
    // The cell shown at point, in the grid's own coordinates, if any.
    std::optional<GridCell> CellAt(const QPoint &point) const;
    // The current cell, where the focus box is; column 1, row 1 at start.
    std::optional<GridCell> CurrentCell() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void updateGeometries() override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    void CheckAddress(int col, int row) const;
    void ApplySizes();
    // The texts of the selected range, or of the current cell when nothing is
    // selected: cells of a row separated by a tab, every row ended by CR LF.
    QString SelectionText() const;

    GridModel *m_model;
    CornerCell *m_corner;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight;
    TScrollStyle m_scrollBars = ssAutoBoth;
    bool m_rangeDrag = false; // the left button went down on a cell
};
