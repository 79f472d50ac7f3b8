#include "controls/cornercell.h"

#include "controls/cellpainting.h"
#include "controls/gridmodel.h"

#include <QPainter>

CornerCell::CornerCell(const GridModel *model, QWidget *grid) : QWidget(grid), m_model(model)
{
    // It paints every pixel of its own; what lies below needs no painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(model, &GridModel::cornerChanged, this, qOverload<>(&QWidget::update));
}

void CornerCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // On a scaled screen the widget may reach into a device pixel that the
    // cell, laid onto whole device pixels, leaves out.
    painter.fillRect(rect().adjusted(-1, -1, 1, 1), palette().color(QPalette::Button));
    drawFixedCell(&painter, rect(), this, m_model->cellText({0, 0}));
}
