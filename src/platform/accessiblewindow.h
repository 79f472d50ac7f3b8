// What a screen reader sees of the program's windows: each is a window (a
// frame, in AT-SPI's words) named by its title, as Qt's main windows are.
//
// Qt gives a window that is a plain QWidget the role of a client area (an
// AT-SPI filler), which screen readers take for a layout box inside some
// window: Orca then finds no window around the controls, cannot read the
// title, and passes the window over where it lists the open ones.
#pragma once

// Makes every top-level window built on a plain QWidget, present and future,
// a window to accessibility clients. Call once for each application object.
void InstallWindowAccessibility();
