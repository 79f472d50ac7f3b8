// The end of the run when the display goes away: the X server killed, or the
// connection to it cut.
//
// Qt's xcb plugin notices the broken connection, prints one warning and
// calls exit(1) from inside its event processing (QXcbConnection::
// processXcbEvents in Qt 6.4). That runs every exit handler and static
// destructor while the application object, its windows and Qt's threads (the
// X event reader, D-Bus for accessibility) are still alive, which is not
// safe, and under the sanitizers reports all of them as leaked. Instead the
// warning ends the program at once: the same one line on standard error and
// exit code TApplication::ExitFailure.
#pragma once

#include <QtGlobal>

class QString;

// Whether a message from Qt says that the connection to the display broke.
bool ReportsLostDisplay(QtMsgType type, const QString &message);

// Installs the message handler that ends the program on that message; every
// other message goes to standard error, formatted as Qt's own handler does.
void InstallLostDisplayHandler();
