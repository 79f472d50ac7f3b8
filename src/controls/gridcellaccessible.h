// What a screen reader sees of one cell of a TStringGrid, addressed by its
// grid column and row: named by its text (a cell of blanks has none) and
// marked as column header (row 0), row header (column 0, the corner too when
// it has a text: it names the header row) or cell. Its table is the grid's
// GridAccessible, its parent.
#pragma once

#include "controls/gridcell.h"

#include <QAccessible>
#include <QPointer>

class TStringGrid;

class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    GridCellAccessible(TStringGrid *grid, GridCell cell);

    // The grid's widget; while the grid is being destroyed it is a TStringGrid
    // no longer, and only its address counts.
    const QWidget *gridWidget() const { return m_grid; }
    TStringGrid *stringGrid() const;
    GridCell gridCell() const { return m_cell; }

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    // Nobody edits a cell; its text changes only through the program.
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // The table cell interface, for data cells only.
    int columnIndex() const override { return m_cell.section(Qt::Horizontal); }
    int rowIndex() const override { return m_cell.section(Qt::Vertical); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    QAccessibleInterface *table() const override { return parent(); }

private:
    // The header cell at the grid's cell at, a child of the table.
    QList<QAccessibleInterface *> headerCell(GridCell at) const;

    // Guarded as a widget: QPointer<TStringGrid> would cast a grid that is
    // being destroyed.
    QPointer<QWidget> m_grid;
    GridCell m_cell;
};
