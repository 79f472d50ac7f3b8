#include "platform/startupplatformchoice.h"

#include "platform/windowsystem.h"

StartupPlatformChoice::StartupPlatformChoice()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Elsewhere (Windows, also under Wine with the X variables passed
    // on) Qt has one platform of its own.
    m_platforms = startupPlatforms(WindowSystemEnvironment::current()).toLocal8Bit();
#endif
    if (m_platforms.isEmpty())
        return;
    m_wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    m_previous = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", m_platforms);
}

StartupPlatformChoice::~StartupPlatformChoice()
{
    if (m_platforms.isEmpty())
        return;
    if (m_wasSet)
        qputenv("QT_QPA_PLATFORM", m_previous);
    else
        qunsetenv("QT_QPA_PLATFORM");
}
