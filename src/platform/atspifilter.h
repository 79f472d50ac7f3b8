// A guard in front of Qt's AT-SPI bridge, the part of Qt that answers screen
// readers and other accessibility clients over D-Bus.
//
// Qt's bridge (AtSpiAdaptor::handleMessage and the per-interface handlers
// in src/gui/accessible/linux/atspiadaptor.cpp) trusts a good part of what it
// is sent: it reads arguments without checking that the caller sent them,
// and dereferences what the accessible interfaces return without checking
// for null. Any program on the desktop can end ours with one message; with
// Qt 6.4, `gdbus introspect` does it by asking for all properties at once.
//
// The filter sits where Qt's bridge registers its handler on the
// accessibility bus and holds a table of Qt's faults (atspifaults.cpp), one
// row each: the requests, the first Qt version without the fault, and the
// guard; what Qt does wrong, the versions seen with it and the upstream
// report or fix where one is known are said above each guard
// (atspiguards.cpp). The program runs against the system's Qt, not the one
// it was built with, so a row applies by the version of the running Qt
// (qVersion()). A request that an applying row's guard stops is answered
// here or rejected with a D-Bus error; every other request, of a kind the
// table knows or not, reaches Qt untouched.
// Accessibility itself stays as it is: everything a well-behaved client asks
// still gets Qt's answer.
#pragma once

// Puts the filter in front of Qt's bridge as soon as the bridge appears on the
// accessibility bus (it connects only after the event loop has run, and only
// when accessibility is on). Call once for each application object. Where
// accessibility does not go over AT-SPI (Windows), there is nothing to guard.
#ifdef STUNDENPLAN_ATSPI
void installAtSpiRequestFilter();
#else
inline void installAtSpiRequestFilter() {}
#endif
