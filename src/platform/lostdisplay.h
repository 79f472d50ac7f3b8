// The end of the run when the display goes away: the X server killed, or the
// connection to it cut.
//
// Qt's xcb plugin notices the broken connection, prints one warning ("The X11
// connection broke ...") and calls exit(1) from inside its event processing
// (QXcbConnection::processXcbEvents in Qt 6.4). That runs every exit handler
// and static destructor while the application object, its windows and Qt's
// threads (the X event reader, D-Bus for accessibility) are still alive,
// which is not safe, and under the sanitizers reports all of them as leaked.
// Instead the run ends at once, at the first exit handler, with the exit
// code given; Qt's warning stays the one line on standard error.
#pragma once

// Registers the exit handler that ends a process whose Qt application object
// still exists with exitCode. An ordinary end destroys the application object
// first, and the handler then does nothing.
void InstallLostDisplayHandler(int exitCode);
