/*
 * Turns edges counted in device pixels back into the painter's logical coordinates, undoing its
 * scale and offset, so that fills cover whole device pixels.
 */
#include "controls/devicepixels.h"

#include <QPainter>

DevicePixels::DevicePixels(const QPainter *painter)
    : m_toDevice(painter->deviceTransform()), m_line(qMax(1, qRound(m_toDevice.m11())))
{
}

QRectF DevicePixels::logical(int left, int top, int right, int bottom) const
{
    // The inverse of x() and y(): at scale 1.5 without offset, device edge 3 becomes logical 2.
    const qreal sx = m_toDevice.m11(), sy = m_toDevice.m22();
    return QRectF(QPointF((left - m_toDevice.dx()) / sx, (top - m_toDevice.dy()) / sy),
                  QPointF((right - m_toDevice.dx()) / sx, (bottom - m_toDevice.dy()) / sy));
}

void DevicePixels::fill(QPainter *painter, int left, int top, int right, int bottom,
                        const QColor &color) const
{
    if (right > left && bottom > top)
        painter->fillRect(logical(left, top, right, bottom), color);
}
