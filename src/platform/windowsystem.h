// Which window system the program starts on, and what the user is told when
// none starts.
//
// Where a Wayland session also offers X11 through Xwayland (DISPLAY set as
// well as WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland), Qt would take
// Wayland. The program takes X11 there: on Wayland a window has no say in
// where it goes, so the window's stored position holds only on X11, and so
// does the window manager's frame around it (on Wayland Qt draws a frame of
// its own). Wayland stays the fallback, for an X server that does not
// answer. Without an X display the program runs on Wayland natively. A
// QT_QPA_PLATFORM that the user set always wins.
#pragma once

#include <QString>

// The variables that Qt chooses its platform by.
struct WindowSystemEnvironment
{
    QString platform;       // QT_QPA_PLATFORM: Qt's platforms to try, ';' between them
    QString display;        // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString sessionType;    // XDG_SESSION_TYPE

    // The process's environment now.
    static WindowSystemEnvironment current();
};

// The platforms for QT_QPA_PLATFORM while Qt starts, or an empty string
// where Qt's own choice stands.
QString startupPlatforms(const WindowSystemEnvironment &environment);

// The same on Windows: the windows platform with GDI's font engine, where
// the user set no QT_QPA_PLATFORM. The common controls draw their texts
// with GDI, and so did Qt up to 6.7; since 6.8 Qt draws with DirectWrite,
// which places and renders the glyphs otherwise, and takes no account of
// the font replacements of the system's GDI settings.
QString windowsStartupPlatforms(const WindowSystemEnvironment &environment);

// Why Qt could not bring up its platform, as the user is told: the window
// system or display that it tried first.
QString startFailure(const WindowSystemEnvironment &environment);
