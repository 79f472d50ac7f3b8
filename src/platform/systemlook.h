// The look that the system gives the program's controls: its native style,
// with the grids' grid lines light grey (clSilver) as Windows draws them,
// its colours and its default GUI font. Windows and every other system each
// have a file of their own (systemlook_windows.cpp, systemlook_unix.cpp).
#pragma once

#include <QFont>
#include <QPalette>

class QStyle;

// A new instance of the style for every control of the program.
QStyle *newControlStyle();

// The colours of the controls, once the application's style is set: the
// window, the button face, the text and the highlight.
QPalette controlPalette();

// The system's default GUI font, which every control takes but the title.
QFont defaultGuiFont();
