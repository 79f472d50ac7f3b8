#pragma once

#include <QByteArray>

// While Qt starts: the platforms it is to try where the program's choice
// differs from Qt's own (see windowsystem.h). Qt reads QT_QPA_PLATFORM only
// then; afterwards the environment is the user's again.
class StartupPlatformChoice
{
public:
    StartupPlatformChoice();
    ~StartupPlatformChoice();
    StartupPlatformChoice(const StartupPlatformChoice &) = delete;
    StartupPlatformChoice &operator=(const StartupPlatformChoice &) = delete;

private:
    QByteArray m_platforms;
    bool m_wasSet = false;
    QByteArray m_previous;
};
