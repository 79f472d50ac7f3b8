#include "controls/fixedheader.h"

#include "controls/cellpainting.h"

#include <QPainter>

FixedHeader::FixedHeader(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(0);
}

void FixedHeader::setThickness(int thickness)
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
    return across(sectionSize(logicalIndex));
}

QSize FixedHeader::across(int length) const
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
    drawFixedCell(painter, rect, this, model()->headerData(logicalIndex, orientation()).toString());
}
