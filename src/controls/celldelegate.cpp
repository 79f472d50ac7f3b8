#include "controls/celldelegate.h"

#include "controls/cellpainting.h"
#include "controls/devicepixels.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

// A red outline around the cell's area of which every second dot is set,
// counted from its top-left corner, as a dotted focus rectangle is; a dot is
// a line's width square.
void drawFocusRect(QPainter *painter, const DevicePixels &pixels, const CellPixels &c)
{
    const int w = pixels.line();
    const int columns = (c.areaRight - c.left) / w;
    const int rows = (c.areaBottom - c.top) / w;
    QVector<QRectF> dots;
    auto dot = [&](int x, int y) {
        if ((x + y) % 2 == 0)
            dots << pixels.logical(c.left + x * w, c.top + y * w, c.left + (x + 1) * w,
                                   c.top + (y + 1) * w);
    };
    for (int x = 0; x < columns; ++x) {
        dot(x, 0);
        if (rows > 1)
            dot(x, rows - 1);
    }
    for (int y = 1; y < rows - 1; ++y) {
        dot(0, y);
        if (columns > 1)
            dot(columns - 1, y);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::red);
    painter->drawRects(dots.constData(), static_cast<int>(dots.size()));
}

} // namespace

CellDelegate::CellDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

// option.rect is the cell's own area: Qt leaves out the grid line on its
// right and bottom, which drawGridLines draws.
void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const bool current = index == m_view->currentIndex();
    const bool highlighted = option.state.testFlag(QStyle::State_Selected) && !current;
    const QPalette &palette = option.palette;
    const DevicePixels pixels(painter);
    const CellPixels c(pixels, option.rect.adjusted(0, 0, 1, 1));
    painter->save();
    pixels.fill(painter, c.left, c.top, c.areaRight, c.areaBottom,
                palette.color(highlighted ? QPalette::Highlight : QPalette::Base));
    painter->setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    drawCellText(painter, pixels.logical(c.left, c.top, c.areaRight, c.areaBottom),
                 index.data().toString());
    if (current && m_view->hasFocus())
        drawFocusRect(painter, pixels, c);
    painter->restore();
}
