// What keeps the program up against everything outside it that talks to it:
// accessibility clients (screen readers, inspectors, automation tools) and
// the display server.
#pragma once

// Installs our grids' accessible interfaces, the filter in front of Qt's
// accessibility bridge and the handling of a lost display. Call once for
// each application object, after it is constructed.
void InstallClientGuards();
