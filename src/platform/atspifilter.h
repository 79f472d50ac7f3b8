// A guard in front of Qt's AT-SPI bridge, the part of Qt that answers screen
// readers and other accessibility clients over D-Bus.
//
// Qt 6.4's bridge (AtSpiAdaptor::handleMessage and the per-interface handlers
// in src/gui/accessible/linux/atspiadaptor.cpp) trusts every request: it reads
// arguments without checking that the caller sent them, and dereferences what
// the accessible interfaces return without checking for null. Any program on
// the desktop can end ours with one message; `gdbus introspect` does it by
// asking for all properties at once. The filter sits where Qt's bridge
// registers its handler on the accessibility bus and passes on only requests
// that Qt answers safely: a known member of an interface that the object
// offers, with the argument types it declares, and the arguments in range
// where Qt relies on that. It answers Properties.GetAll itself and rejects the
// rest with a D-Bus error. Accessibility itself stays as it is: everything a
// well-behaved client asks still reaches Qt.
//
// Each check names the Qt fault it works around, so that it can go once the
// Qt version the program is built with no longer has it.
#pragma once

// Puts the filter in front of Qt's bridge as soon as the bridge appears on the
// accessibility bus (it connects only after the event loop has run, and only
// when accessibility is on). Call once for each application object. Where
// accessibility does not go over AT-SPI (Windows), there is nothing to guard.
#ifdef STUNDENPLAN_ATSPI
void InstallAtSpiRequestFilter();
#else
inline void InstallAtSpiRequestFilter() {}
#endif
