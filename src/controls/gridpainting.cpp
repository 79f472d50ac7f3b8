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

// A cell's own area: every cell gives its last column and row to the grid
// lines.
QRect CellArea(const QRect &cell)
{
    return cell.adjusted(0, 0, -1, -1);
}

// A text is cut off at the cell's edge, not at its margin.
void DrawCellText(QPainter *painter, const QRect &area, const QString &text)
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
// as between the data cells.
void DrawFixedCell(QPainter *painter, const QRect &cell, const QWidget *widget, const QString &text)
{
    const QPalette &palette = widget->palette();
    const QRect area = CellArea(cell);
    painter->save();
    painter->fillRect(area, palette.color(QPalette::Button));
    painter->setPen(palette.color(QPalette::Light));
    painter->drawLine(area.topLeft(), area.topRight());
    painter->drawLine(area.topLeft(), area.bottomLeft());
    painter->setPen(palette.color(QPalette::Dark));
    painter->drawLine(area.topRight(), area.bottomRight());
    painter->drawLine(area.bottomLeft(), area.bottomRight());
    painter->setPen(GridLineColor(widget));
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->setPen(palette.color(QPalette::ButtonText));
    DrawCellText(painter, area, text);
    painter->restore();
}

// A red outline around the cell's area of which every second pixel is set,
// counted from its top-left corner, as a dotted focus rectangle is.
void DrawFocusRect(QPainter *painter, const QRect &area)
{
    QVector<QPoint> dots;
    auto dot = [&](int x, int y) {
        if ((x - area.left() + y - area.top()) % 2 == 0)
            dots << QPoint(x, y);
    };
    for (int x = area.left(); x <= area.right(); ++x) {
        dot(x, area.top());
        if (area.bottom() != area.top())
            dot(x, area.bottom());
    }
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        dot(area.left(), y);
        if (area.right() != area.left())
            dot(area.right(), y);
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::red, 0));
    painter->drawPoints(dots.constData(), static_cast<int>(dots.size()));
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
    DrawFixedCell(&painter, rect(), this, m_model->Cell({0, 0}));
}

CellDelegate::CellDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

// option.rect is the cell's own area: Qt leaves out the grid lines.
void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const bool current = index == m_view->currentIndex();
    const bool highlighted = option.state.testFlag(QStyle::State_Selected) && !current;
    const QPalette &palette = option.palette;
    painter->save();
    painter->fillRect(option.rect,
                      palette.color(highlighted ? QPalette::Highlight : QPalette::Base));
    painter->setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    DrawCellText(painter, option.rect, index.data().toString());
    if (current && m_view->hasFocus())
        DrawFocusRect(painter, option.rect);
    painter->restore();
}

bool ActivationRepaintFilter::eventFilter(QObject *, QEvent *event)
{
    return event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
}
