// The end of the run when the display goes away: the X server or the Wayland
// compositor killed, or the connection to it cut.
//
// Qt's platform plugins end the process themselves when the connection to
// the display breaks, each right after one warning (Qt 6.4):
// - xcb (QXcbConnection::processXcbEvents): "The X11 connection broke
//   (error N). Did the X11 server die?", then exit(1). That runs every exit
//   handler and static destructor while the application object, its windows
//   and Qt's threads (the X event reader, D-Bus for accessibility) are still
//   alive, which is not safe, and under the sanitizers reports all of them as
//   leaked.
// - wayland (QWaylandDisplay::checkError): "The Wayland connection broke.
//   Did the Wayland compositor die?" (or "... experienced a fatal error"),
//   then _exit(1), with Qt's exit code instead of the program's.
// Instead the run ends at the first such warning, once it has been written
// as Qt writes it, at once and with the exit code given. Every other message goes
// on untouched, and so does every other end of the process: QtTest's exit(0)
// after listing its functions is no lost display.
#pragma once

#include <QtGlobal>

class QString;

// Whether a message from Qt says that the connection to the display broke.
bool reportsLostDisplay(QtMsgType type, const QString &message);

// Puts the handler that ends the run on that message in front of the message
// handler in place; once per process, whatever the number of application
// objects.
void installLostDisplayHandler(int exitCode);
