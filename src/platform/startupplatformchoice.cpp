/*
 * Overrides QT_QPA_PLATFORM for the lifetime of one object: the constructor saves the old state
 * and sets the chosen list, the destructor puts that state back.
 */
#include "platform/startupplatformchoice.h"

#include "platform/windowsystem.h"

StartupPlatformChoice::StartupPlatformChoice()
{
#if defined(Q_OS_WIN)
    // Under Wine too, where the X variables may be passed on.
    m_platforms = windowsStartupPlatforms(WindowSystemEnvironment::current()).toLocal8Bit();
#elif defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    m_platforms = startupPlatforms(WindowSystemEnvironment::current()).toLocal8Bit();
#endif
    if (m_platforms.isEmpty())
        return;
    // qgetenv gives an empty value for unset and empty alike; only this flag tells them apart.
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
