// A grid of texts with one fixed header row and one fixed header column.
//
// Cells are addressed column first, both counted from 0; row 0 and column 0
// are the header cells. The texts live in the grid's model; the view is a
// QTableView, so that keyboard navigation, range selection, scrolling and
// accessibility come from Qt. The header row and column are Qt's headers and
// stay in place while the body scrolls. Nobody can edit a cell: texts change
// only through SetCells.
#pragma once

#include <QTableView>

#include <functional>

class QAbstractButton;
class GridModel;

class TStringGrid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
    Q_PROPERTY(TScrollStyle ScrollBars READ ScrollBars WRITE SetScrollBars)

public:
    enum TScrollStyle {
        ssNone,
        ssHorizontal,
        ssVertical,
        ssBoth,
        ssAutoHorizontal,
        ssAutoVertical,
        ssAutoBoth
    };
    Q_ENUM(TScrollStyle)

    explicit TStringGrid(QWidget *parent = nullptr);

    int ColCount() const;
    void SetColCount(int count);
    int RowCount() const;
    void SetRowCount(int count);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int width);
    // The height of every row, the header row included: fixed when the grid is
    // created from the height of "Fj" in its font.
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle style);

    // The text last stored for the cell; empty for a cell never written.
    QString Cells(int col, int row) const;
    // Stores a copy of text; the empty text removes the cell's text.
    void SetCells(int col, int row, const QString &text);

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

    // Runs before every cell write of this grid, with the cell's address.
    // Empty in the program; tests make it throw to see how a failure to store
    // a text is handled.
    void SetBeforeWrite(std::function<void(int col, int row)> hook)
    {
        m_beforeWrite = std::move(hook);
    }

    // The texts of the selected range, or of the current cell when nothing is
    // selected: cells of a row separated by a tab, every row ended by CR LF.
    QString SelectionText() const;
    void CopyToClipboard() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    void CheckAddress(int col, int row) const;
    void ApplySizes();
    QAbstractButton *CornerButton() const;

    GridModel *m_model;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight;
    TScrollStyle m_scrollBars = ssAutoBoth;
    std::function<void(int col, int row)> m_beforeWrite;
    bool m_rangeDrag = false; // the left button went down on a cell
};
