#include "platform/systemlook.h"

#include "platform/silvergridlinestyle.h"

#include <QApplication>
#include <QStyleFactory>

#include <windows.h>

// The manifest asks Windows for its visual styles, so the controls take the
// native look; Fusion serves where the style plugin was not deployed.
QStyle *newControlStyle()
{
    QStyle *native = QStyleFactory::create(QStringLiteral("windowsvista"));
    return new SilverGridLineStyle(native ? native
                                          : QStyleFactory::create(QStringLiteral("Fusion")));
}

// The system's colours, as the common controls take them (COLOR_BTNFACE,
// COLOR_WINDOW and the rest): the palette of Qt's windows platform. Not the
// style's standard palette: up to Qt 6.6 the windowsvista style's was the
// system's, but since 6.7 the style has none of its own, and the default is
// the grey of Windows 2000.
QPalette controlPalette()
{
    return QApplication::palette();
}

// DEFAULT_GUI_FONT as GDI realises it: the face it draws with and the
// character height. Qt's own default there is the message font (Segoe UI
// 9 pt), taller than the grids' rows allow. GDI gives the height in pixels
// of the system's DPI, which grows with the desktop's scale; Qt's scaling
// multiplies the whole window by that scale, so the font takes its height in
// pixels of 96 DPI.
QFont defaultGuiFont()
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    wchar_t face[LF_FACESIZE] = {};
    TEXTMETRICW metrics{};
    const bool known = GetTextFaceW(dc, LF_FACESIZE, face) > 0 && GetTextMetricsW(dc, &metrics);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    QFont font = QApplication::font();
    if (known && dpi > 0) {
        font.setFamily(QString::fromWCharArray(face));
        font.setPixelSize(MulDiv(int(metrics.tmHeight - metrics.tmInternalLeading), 96, dpi));
    }
    return font;
}
