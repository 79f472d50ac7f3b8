/*
 * Turns a snapshot of the environment into the platform list for Qt's start, or into the reason
 * why that start failed. The functions that choose and explain read only the snapshot passed in,
 * not the live variables.
 */
#include "platform/windowsystem.h"

namespace {

bool offersWayland(const WindowSystemEnvironment &environment)
{
    return !environment.waylandDisplay.isEmpty() ||
           environment.sessionType == QLatin1String("wayland");
}

} // namespace

WindowSystemEnvironment WindowSystemEnvironment::current()
{
    // The values fill the struct by position, so their order must stay that of its members.
    return {qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
            qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("XDG_SESSION_TYPE")};
}

QString startupPlatforms(const WindowSystemEnvironment &environment)
{
    // Qt takes an empty QT_QPA_PLATFORM for none at all.
    if (!environment.platform.isEmpty() || environment.display.isEmpty() ||
        !offersWayland(environment))
        return {};
    return QStringLiteral("xcb;wayland");
}

QString windowsStartupPlatforms(const WindowSystemEnvironment &environment)
{
    if (!environment.platform.isEmpty())
        return {};
    return QStringLiteral("windows:fontengine=gdi");
}

// The checks go from the platform tried first to the displays: "xcb;wayland" is cut to "xcb" and
// leads to the X messages, while "wayland:option" gives "wayland" and is named itself.
QString startFailure(const WindowSystemEnvironment &environment)
{
    // The first of the platforms, without its options ("wayland:option").
    const QString platform =
        environment.platform.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
    if (!platform.isEmpty() && platform != QLatin1String("xcb"))
        return QStringLiteral("the window system \"%1\" cannot be started").arg(platform);
    if (!environment.display.isEmpty())
        return QStringLiteral("the X display \"%1\" cannot be reached").arg(environment.display);
    // Without an X display, Qt tries Wayland where the session offers it.
    if (platform.isEmpty() && !environment.waylandDisplay.isEmpty())
        return QStringLiteral("the Wayland display \"%1\" cannot be reached")
            .arg(environment.waylandDisplay);
    // Also reached with "xcb" first and no DISPLAY, even if WAYLAND_DISPLAY is set.
    return QStringLiteral("no X display to show it on (DISPLAY is not set)");
}
