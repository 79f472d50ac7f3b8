// The end of a process whose run is over, where Qt's teardown can hang.
//
// Qt 6.4's Wayland plugin can wait for good in the application object's
// destructor: ~QWaylandDisplay stops its event thread and waits for it,
// while that thread waits in wl_display_read_events for a read that another
// of Qt's readers prepared and no longer makes. The window is gone by then
// and the process stays. Seen with Qt 6.4.2, about one close in twenty on a
// busy machine; not seen with Qt 6.8 and later (Debian 13 and testing), for
// which this steps aside. The program keeps nothing that Qt's objects would
// write when destroyed, so where the hang can come, the process ends
// without them.
#pragma once

// Whether destroying Qt's application object of this run can hang.
bool toolkitTeardownMayHang();

// Ends the process at once with exitCode, once what it wrote to standard
// output and standard error is out.
[[noreturn]] void endProcessWithoutTeardown(int exitCode);
