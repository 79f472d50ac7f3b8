// How a TStringGrid draws: its header row and column (FixedHeader), the
// corner between them (CornerCell) and its data cells (CellDelegate), in the
// look of a Windows string grid: header cells raised on the button face,
// data cells on the window colour, silver grid lines, texts on one line with
// 3 pixels of margin, and a dotted red box around the current cell.
#pragma once

#include "controls/gridcell.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

class GridModel;

// The header row (Qt::Horizontal) or the header column (Qt::Vertical), of
// fixed sizes, which nothing clicks or resizes.
class FixedHeader : public QHeaderView
{
public:
    FixedHeader(Qt::Orientation orientation, QWidget *parent);

    // The header row's height, or the header column's width.
    void SetThickness(int thickness);

    QSize sizeHint() const override { return Across(length()); }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QSize Across(int length) const;

    int m_thickness = 0;
};

// The corner cell, where the header row and the header column meet. It
// takes the place of Qt's corner button, which draws no text.
class CornerCell : public QWidget
{
public:
    CornerCell(const GridModel *model, QWidget *grid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const GridModel *m_model;
};

// The data cells. The view's current cell keeps the window colour inside a
// selected range and has the focus box while the view has the focus.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QAbstractItemView *m_view;
};

// The grid lines of view's data cells, along the right and bottom edge of
// every cell; Qt's own, which the view leaves out (Qt::NoPen), would come out
// uneven on a scaled screen.
void DrawGridLines(QPainter *painter, const QTableView *view);

// Qt's item views repaint themselves whole whenever their window is
// activated or deactivated. A grid looks the same either way (the palette's
// active and inactive colours are the same, and the focus box follows the
// focus on its own), so the grid holds these events back from itself and
// from its parts. Installed on the grid as an event filter.
class ActivationRepaintFilter : public QObject
{
public:
    explicit ActivationRepaintFilter(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
