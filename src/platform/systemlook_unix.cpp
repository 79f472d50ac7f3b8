#include "platform/systemlook.h"

#include "platform/silvergridlinestyle.h"

#include <QApplication>
#include <QStyleFactory>

QStyle *newControlStyle()
{
    return new SilverGridLineStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

// Fusion's own, whatever the desktop's theme: the window looks the same on
// every desktop.
QPalette controlPalette()
{
    return QApplication::style()->standardPalette();
}

// Arial's metrics at 9 points on a 96 DPI screen, as on Windows, so that
// both grids show all their rows without scrolling.
QFont defaultGuiFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    return font;
}
