// The end of a process whose run is over, where Qt's teardown can hang, and
// of a failed run, where Qt can abort when it hides a window.
//
// Qt's Wayland plugin can wait for good in the application object's
// destructor: ~QWaylandDisplay stops its event thread and waits for it,
// while the other event thread waits in wl_display_read_events for a read
// that the first prepared and no longer makes. The first prepares a read
// when the main thread asks it to (QWaylandDisplay::flushRequests), and
// leaves without cancelling it when it is stopped before it wakes up to
// that (EventThread::waitForReading in qtwayland's
// src/client/qwaylanddisplay.cpp). The window is gone by then and the
// process stays. Seen with Qt 6.4.2, about one close in twenty on a busy
// machine, and with Qt 6.11.2, about one application object in sixty in
// the window suites; the code is the same in qtwayland's current sources, so
// this holds for every Qt on Wayland. The program keeps nothing that Qt's
// objects would write when destroyed, so where the hang can come, the
// process ends without them.
//
// Qt 6.3.0 to 6.4.2's Wayland plugin can abort the process when it hides or
// destroys a shown window: QWaylandWindow::reset() (qtwayland's
// src/client/qwaylandwindow.cpp) destroys the window's pending frame
// callback while the plugin's frame event thread may be destroying the same
// callback, as the compositor's answer to the frame comes in; nothing orders
// the two, and libwayland aborts on the second destroy ("wl_proxy_unref:
// Assertion `proxy->refcount > 0' failed"). It takes a hide within a frame
// of the window's last paint, such as an answer to the error dialog whose
// key goes down and up within one: under weston 10, one in 4500 answers
// held down for up to 20 ms aborted. Qt 6.4.3 and 6.5.0 order the two under
// the window's frame lock, and for them this steps aside. A failed run ends
// the process anyway: where the abort can come, it ends before Qt hides any
// window. No other end of a run hides one: the main window ignores its close
// event, and on Wayland the process ends with it still shown (above); only
// OK in the error dialog hides a window and goes on, and only an error in a
// handler brings that dialog up: the program's own handlers raise none.
#pragma once

// Whether destroying Qt's application object of this run can hang.
bool toolkitTeardownMayHang();

// Whether Qt can abort the process when it hides or destroys a shown window.
bool windowHidingMayAbort();

// Ends the process at once with exitCode, once what it wrote to standard
// output and standard error is out.
[[noreturn]] void endProcessWithoutTeardown(int exitCode);
