#include "controls/gridpainting.h"

#include "controls/gridmodel.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr int TextMargin = 3; // space left and right of a cell's text

QColor GridLineColor(const QWidget *widget)
{
    return QColor::fromRgb(static_cast<QRgb>(
        widget->style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, widget)));
}

// The painter's device pixels, for lines that are to come out whole. On a
// screen scaled by 1.25 or 1.5 a logical pixel is no whole number of device
// pixels: a line one logical pixel wide would come out one or two device
// pixels wide by where it falls. Here every edge goes to the device pixel
// edge nearest to it, and every line is as wide as the scale, rounded (one
// device pixel at least). Unscaled, device pixels are the logical ones.
class DevicePixels
{
public:
    explicit DevicePixels(const QPainter *painter)
        : m_toDevice(painter->deviceTransform()), m_line(qMax(1, qRound(m_toDevice.m11())))
    {
    }

    // The device pixel edge nearest to a logical x or y.
    int X(qreal x) const { return qRound(x * m_toDevice.m11() + m_toDevice.dx()); }
    int Y(qreal y) const { return qRound(y * m_toDevice.m22() + m_toDevice.dy()); }
    // A line's width in device pixels.
    int Line() const { return m_line; }

    // Device pixels [left, right) by [top, bottom) in logical coordinates.
    QRectF Logical(int left, int top, int right, int bottom) const
    {
        const qreal sx = m_toDevice.m11(), sy = m_toDevice.m22();
        return QRectF(QPointF((left - m_toDevice.dx()) / sx, (top - m_toDevice.dy()) / sy),
                      QPointF((right - m_toDevice.dx()) / sx, (bottom - m_toDevice.dy()) / sy));
    }
    void Fill(QPainter *painter, int left, int top, int right, int bottom,
              const QColor &color) const
    {
        if (right > left && bottom > top)
            painter->fillRect(Logical(left, top, right, bottom), color);
    }

private:
    QTransform m_toDevice;
    int m_line;
};

// A cell on device pixels: its edges, and its own area, which leaves out the
// grid lines along its right and bottom edges.
struct CellPixels
{
    CellPixels(const DevicePixels &pixels, const QRect &cell)
        : left(pixels.X(cell.left())), top(pixels.Y(cell.top())),
          right(pixels.X(cell.left() + cell.width())), bottom(pixels.Y(cell.top() + cell.height())),
          areaRight(right - pixels.Line()), areaBottom(bottom - pixels.Line())
    {
    }

    int left, top, right, bottom;
    int areaRight, areaBottom;
};

// A text is cut off at the cell's edge, not at its margin.
void DrawCellText(QPainter *painter, const QRectF &area, const QString &text)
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
void DrawFixedCell(QPainter *painter, const QRect &cell, const QWidget *widget, const QString &text)
{
    const QPalette &palette = widget->palette();
    const DevicePixels pixels(painter);
    const CellPixels c(pixels, cell);
    const int w = pixels.Line();
    pixels.Fill(painter, c.left, c.top, c.areaRight, c.areaBottom, palette.color(QPalette::Button));
    const QColor light = palette.color(QPalette::Light);
    pixels.Fill(painter, c.left, c.top, c.areaRight, c.top + w, light);
    pixels.Fill(painter, c.left, c.top, c.left + w, c.areaBottom, light);
    const QColor dark = palette.color(QPalette::Dark);
    pixels.Fill(painter, c.areaRight - w, c.top, c.areaRight, c.areaBottom, dark);
    pixels.Fill(painter, c.left, c.areaBottom - w, c.areaRight, c.areaBottom, dark);
    const QColor gridLine = GridLineColor(widget);
    pixels.Fill(painter, c.areaRight, c.top, c.right, c.bottom, gridLine);
    pixels.Fill(painter, c.left, c.areaBottom, c.right, c.bottom, gridLine);
    painter->save();
    painter->setPen(palette.color(QPalette::ButtonText));
    DrawCellText(painter, pixels.Logical(c.left, c.top, c.areaRight, c.areaBottom), text);
    painter->restore();
}

// A red outline around the cell's area of which every second dot is set,
// counted from its top-left corner, as a dotted focus rectangle is; a dot is
// a line's width square.
void DrawFocusRect(QPainter *painter, const DevicePixels &pixels, const CellPixels &c)
{
    const int w = pixels.Line();
    const int columns = (c.areaRight - c.left) / w;
    const int rows = (c.areaBottom - c.top) / w;
    QVector<QRectF> dots;
    auto dot = [&](int x, int y) {
        if ((x + y) % 2 == 0)
            dots << pixels.Logical(c.left + x * w, c.top + y * w, c.left + (x + 1) * w,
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

FixedHeader::FixedHeader(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(0);
}

void FixedHeader::SetThickness(int thickness)
{
    m_thickness = thickness;
    if (orientation() == Qt::Horizontal)
        setFixedHeight(thickness);
    else
        setFixedWidth(thickness);
}

// Every size is fixed, so Qt need not measure the texts (in a bold font) to
// find them.
QSize FixedHeader::sectionSizeFromContents(int logicalIndex) const
{
    return Across(sectionSize(logicalIndex));
}

QSize FixedHeader::Across(int length) const
{
    return orientation() == Qt::Horizontal ? QSize(length, m_thickness)
                                           : QSize(m_thickness, length);
}

void FixedHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    // Beyond the last cell the grid shows its window colour, as the body
    // does, where Qt's styles draw an empty header.
    const int end = length() - offset();
    QRect rest = viewport()->rect();
    if (orientation() == Qt::Horizontal)
        rest.setLeft(end);
    else
        rest.setTop(end);
    if (rest.isValid()) {
        QPainter painter(viewport());
        painter.fillRect(rest, palette().color(QPalette::Base));
    }
}

void FixedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    DrawFixedCell(painter, rect, this, model()->headerData(logicalIndex, orientation()).toString());
}

CornerCell::CornerCell(const GridModel *model, QWidget *grid) : QWidget(grid), m_model(model)
{
    // It paints every pixel of its own; what lies below needs no painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(model, &GridModel::CornerChanged, this, qOverload<>(&QWidget::update));
}

void CornerCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // On a scaled screen the widget may reach into a device pixel that the
    // cell, laid onto whole device pixels, leaves out.
    painter.fillRect(rect().adjusted(-1, -1, 1, 1), palette().color(QPalette::Button));
    DrawFixedCell(&painter, rect(), this, m_model->Cell({0, 0}));
}

CellDelegate::CellDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

// option.rect is the cell's own area: Qt leaves out the grid line on its
// right and bottom, which DrawGridLines draws.
void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const bool current = index == m_view->currentIndex();
    const bool highlighted = option.state.testFlag(QStyle::State_Selected) && !current;
    const QPalette &palette = option.palette;
    const DevicePixels pixels(painter);
    const CellPixels c(pixels, option.rect.adjusted(0, 0, 1, 1));
    painter->save();
    pixels.Fill(painter, c.left, c.top, c.areaRight, c.areaBottom,
                palette.color(highlighted ? QPalette::Highlight : QPalette::Base));
    painter->setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    DrawCellText(painter, pixels.Logical(c.left, c.top, c.areaRight, c.areaBottom),
                 index.data().toString());
    if (current && m_view->hasFocus())
        DrawFocusRect(painter, pixels, c);
    painter->restore();
}

void DrawGridLines(QPainter *painter, const QTableView *view)
{
    const QHeaderView *columns = view->horizontalHeader();
    const QHeaderView *rows = view->verticalHeader();
    if (columns->count() == 0 || rows->count() == 0)
        return;
    const DevicePixels pixels(painter);
    const int w = pixels.Line();
    const int left = pixels.X(columns->sectionViewportPosition(0));
    const int top = pixels.Y(rows->sectionViewportPosition(0));
    const int right = pixels.X(columns->length() - columns->offset());
    const int bottom = pixels.Y(rows->length() - rows->offset());
    const QColor color = GridLineColor(view);
    for (int row = 0; row < rows->count(); ++row) {
        const int edge = pixels.Y(rows->sectionViewportPosition(row) + rows->sectionSize(row));
        pixels.Fill(painter, left, edge - w, right, edge, color);
    }
    for (int column = 0; column < columns->count(); ++column) {
        const int edge =
            pixels.X(columns->sectionViewportPosition(column) + columns->sectionSize(column));
        pixels.Fill(painter, edge - w, top, edge, bottom, color);
    }
}

bool ActivationRepaintFilter::eventFilter(QObject *, QEvent *event)
{
    return event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
}
