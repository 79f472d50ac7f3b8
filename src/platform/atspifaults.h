// The table of Qt's faults in its AT-SPI bridge, one row each, and the
// guards it puts in force by the version of the running Qt.
#pragma once

#include "platform/atspirequest.h"

namespace AtSpi {

// What the rows in force with the running Qt do with the request: the
// outcome of the first row whose guard does not pass it on, in the table's
// order; Outcome::Pass where every row passes it on.
Outcome outcomeOf(const Request &request);

// The version of the Qt library the program runs with (as QT_VERSION_CHECK
// gives it), which need not be the one it was built with.
int runningQt();

} // namespace AtSpi
