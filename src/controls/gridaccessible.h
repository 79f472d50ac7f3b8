// What a screen reader sees of a TStringGrid: a table whose children are all
// of the grid's cells, the fixed row and column and the corner included, each
// a GridCellAccessible named by its text.
//
// Qt's own table interface leaves the corner out (an unnamed panel, so a
// screen reader cannot read "Fächer"), and it creates a new header interface
// for any child index a client asks for, past the end and below zero too,
// whose text then reads a header section that does not exist. This one
// answers only for cells that exist.
//
// Table coordinates (cellAt, rowCount, columnCount, the descriptions) count
// the data cells only, as Qt's do (see GridCell). Child indexes count all
// grid cells row by row (GridCell::childIndex), which is the order in which
// Qt's item views number their children in the accessibility events they
// send.
#pragma once

#include "controls/gridcell.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelection>

class TStringGrid;

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(TStringGrid *grid);
    ~GridAccessible() override;

    // Makes every TStringGrid, present and future, appear so to accessibility
    // clients. Call once for each application object.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // The table interface, in data cell coordinates.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    int columnCount() const override;
    // Qt's table holds the data cells only; the header row is the first of
    // the grid's RowCount.
    int rowCount() const override;
    QAccessibleInterface *cellAt(int row, int column) const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    // The grid keeps one contiguous selection, as with the mouse: selecting a
    // row or column replaces it.
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    TStringGrid *stringGrid() const;
    // The grid's cell, or null when it does not exist. Each cell's
    // interface is made once and kept, so that its identity stays the same
    // for the clients that hold it.
    QAccessibleInterface *cellInterface(GridCell at) const;
    void announceNames(const QAccessibleTableModelChangeEvent *event) const;
    QAccessibleInterface *cached(quint64 key, QAccessible::Id id) const;
    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    bool hasColumn(int column) const { return column >= 0 && column < columnCount(); }
    QItemSelectionModel *selection() const;
    QItemSelection rowRange(int row) const;
    QItemSelection columnRange(int column) const;
    bool select(const QItemSelection &range, QItemSelectionModel::SelectionFlags how);

    mutable QHash<quint64, QAccessible::Id> m_cells;
};
