// What a screen reader sees of the program's windows: each is a window (a
// frame, in AT-SPI's words) named by its title, as Qt's main windows are.
//
// Qt (6.4) gives a window that is a plain QWidget the role of a client area,
// an AT-SPI filler, which Orca counts among the layout boxes inside a
// window, not among the windows: it announced the program's window by its
// name alone.
#pragma once

// Makes every top-level window built on a plain QWidget, present and future,
// a window to accessibility clients. Call once for each application object.
void installWindowAccessibility();
