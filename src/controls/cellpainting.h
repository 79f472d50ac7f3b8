// What the grid's cells share in their look: texts on one line with 3 pixels
// of margin, raised header cells on the button face, and silver grid lines
// along the right and bottom edge of every cell.
#pragma once

#include <QColor>

class QPainter;
class QRect;
class QRectF;
class QString;
class QTableView;
class QWidget;

// The colour of the grid lines in widget's style.
QColor gridLineColor(const QWidget *widget);

// A cell's text in area, the cell without its grid lines, with the painter's
// pen.
void drawCellText(QPainter *painter, const QRectF &area, const QString &text);

// A header cell, its grid lines included in cell.
void drawFixedCell(QPainter *painter, const QRect &cell, const QWidget *widget,
                   const QString &text);

// The grid lines of view's data cells, along the right and bottom edge of
// every cell; Qt's own, which the view leaves out (Qt::NoPen), would come out
// uneven on a scaled screen.
void drawGridLines(QPainter *painter, const QTableView *view);
