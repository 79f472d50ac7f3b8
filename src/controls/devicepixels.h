// The painter's device pixels, for lines that are to come out whole. On a
// screen scaled by 1.25 or 1.5 a logical pixel is no whole number of device
// pixels: a line one logical pixel wide would come out one or two device
// pixels wide by where it falls. Here every edge goes to the device pixel
// edge nearest to it, and every line is as wide as the scale, rounded (one
// device pixel at least). Unscaled, device pixels are the logical ones.
#pragma once

#include <QRect>
#include <QTransform>

class QColor;
class QPainter;

class DevicePixels
{
public:
    explicit DevicePixels(const QPainter *painter);

    // The device pixel edge nearest to a logical x or y.
    int x(qreal x) const { return qRound(x * m_toDevice.m11() + m_toDevice.dx()); }
    int y(qreal y) const { return qRound(y * m_toDevice.m22() + m_toDevice.dy()); }
    // A line's width in device pixels.
    int line() const { return m_line; }

    // Device pixels [left, right) by [top, bottom) in logical coordinates.
    QRectF logical(int left, int top, int right, int bottom) const;
    void fill(QPainter *painter, int left, int top, int right, int bottom,
              const QColor &color) const;

private:
    QTransform m_toDevice;
    int m_line;
};

// A cell on device pixels: its edges, and its own area, which leaves out the
// grid lines along its right and bottom edges.
struct CellPixels
{
    CellPixels(const DevicePixels &pixels, const QRect &cell)
        : left(pixels.x(cell.left())), top(pixels.y(cell.top())),
          right(pixels.x(cell.left() + cell.width())), bottom(pixels.y(cell.top() + cell.height())),
          areaRight(right - pixels.line()), areaBottom(bottom - pixels.line())
    {
    }

    int left, top, right, bottom;
    int areaRight, areaBottom;
};
