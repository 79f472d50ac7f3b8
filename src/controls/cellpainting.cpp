#include "controls/cellpainting.h"

#include "controls/devicepixels.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTableView>

namespace {

constexpr int TextMargin = 3; // space left and right of a cell's text

} // namespace

QColor gridLineColor(const QWidget *widget)
{
    return QColor::fromRgb(static_cast<QRgb>(
        widget->style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, widget)));
}

// A text is cut off at the cell's edge, not at its margin.
void drawCellText(QPainter *painter, const QRectF &area, const QString &text)
{
    if (text.isEmpty())
        return;
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    painter->drawText(area.adjusted(TextMargin, 0, -TextMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                      text);
    painter->restore();
}

// Header cells look raised inside their own area, on the button-face colour:
// a light line along its top and left edges, a dark one along its right and
// bottom edges. The grid lines run along the cell's right and bottom edges,
// as between the data cells. cell includes the grid lines.
void drawFixedCell(QPainter *painter, const QRect &cell, const QWidget *widget, const QString &text)
{
    const QPalette &palette = widget->palette();
    const DevicePixels pixels(painter);
    const CellPixels c(pixels, cell);
    const int w = pixels.line();
    pixels.fill(painter, c.left, c.top, c.areaRight, c.areaBottom, palette.color(QPalette::Button));
    const QColor light = palette.color(QPalette::Light);
    pixels.fill(painter, c.left, c.top, c.areaRight, c.top + w, light);
    pixels.fill(painter, c.left, c.top, c.left + w, c.areaBottom, light);
    const QColor dark = palette.color(QPalette::Dark);
    pixels.fill(painter, c.areaRight - w, c.top, c.areaRight, c.areaBottom, dark);
    pixels.fill(painter, c.left, c.areaBottom - w, c.areaRight, c.areaBottom, dark);
    const QColor gridLine = gridLineColor(widget);
    pixels.fill(painter, c.areaRight, c.top, c.right, c.bottom, gridLine);
    pixels.fill(painter, c.left, c.areaBottom, c.right, c.bottom, gridLine);
    painter->save();
    painter->setPen(palette.color(QPalette::ButtonText));
    drawCellText(painter, pixels.logical(c.left, c.top, c.areaRight, c.areaBottom), text);
    painter->restore();
}

void drawGridLines(QPainter *painter, const QTableView *view)
{
    const QHeaderView *columns = view->horizontalHeader();
    const QHeaderView *rows = view->verticalHeader();
    if (columns->count() == 0 || rows->count() == 0)
        return;
    const DevicePixels pixels(painter);
    const int w = pixels.line();
    const int left = pixels.x(columns->sectionViewportPosition(0));
    const int top = pixels.y(rows->sectionViewportPosition(0));
    const int right = pixels.x(columns->length() - columns->offset());
    const int bottom = pixels.y(rows->length() - rows->offset());
    const QColor color = gridLineColor(view);
    for (int row = 0; row < rows->count(); ++row) {
        const int edge = pixels.y(rows->sectionViewportPosition(row) + rows->sectionSize(row));
        pixels.fill(painter, left, edge - w, right, edge, color);
    }
    for (int column = 0; column < columns->count(); ++column) {
        const int edge =
            pixels.x(columns->sectionViewportPosition(column) + columns->sectionSize(column));
        pixels.fill(painter, edge - w, top, edge, bottom, color);
    }
}
