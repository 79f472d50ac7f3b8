// The AT-SPI guard: a library of its own that stands in front of Qt's AT-SPI
// bridge, the part of Qt that answers screen readers and other accessibility
// clients over D-Bus, and keeps a well-behaved program from being crashed or
// hung by a request that Qt mishandles. README.md in this folder says what it
// guards, how its fault table reads and what to do when a new Qt comes.
//
// Qt's bridge (AtSpiAdaptor::handleMessage and the per-interface handlers
// in src/gui/accessible/linux/atspiadaptor.cpp) trusts a good part of what it
// is sent: it reads arguments without checking that the caller sent them,
// and dereferences what the accessible interfaces return without checking
// for null. Any program on the desktop can end one with one message; with
// Qt 6.4, `gdbus introspect` does it by asking for all properties at once.
//
// The guard sits where Qt's bridge registers its handler on the
// accessibility bus and holds a table of Qt's faults (faults.cpp), one row
// each. A program runs against the system's Qt, not the one it was built
// with, so a row applies by the version of the running Qt (qVersion()). A
// request that an applying row's guard stops is answered here or rejected
// with a D-Bus error; every other request, of a kind the table knows or not,
// reaches Qt untouched, so that a well-behaved client still gets Qt's answer.
#pragma once

// Puts the guard in front of Qt's bridge as soon as the bridge appears on the
// accessibility bus (it connects only after the event loop has run, and only
// when accessibility is on). Call once for each application object. Where
// accessibility does not go over AT-SPI (Windows), there is nothing to guard.
#ifdef STUNDENPLAN_ATSPI
void installAtSpiGuard();
#else
inline void installAtSpiGuard() {}
#endif
