// An event property, as the component library has it: the handler that a
// window's stored description binds to an event by name, a method of the
// window class with the window it belongs to. Empty until bound; calling it
// runs the handler with the event's Sender. The toolkit's form loader binds
// it (toolkit/formloader.h), with what the handler throws reported as the
// application reports every error.
#pragma once

#include <functional>

class QObject;

using TNotifyEvent = std::function<void(QObject *Sender)>;
