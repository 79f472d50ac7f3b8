// The table of Qt's faults in its AT-SPI bridge, one row each, and the
// guards it puts in force by the version of the running Qt. README.md in
// this folder says how the table reads and how it is kept up to date.
#pragma once

#include "atspiguard/request.h"

#include <span>
#include <string_view>

namespace AtSpi {

// One of Qt's faults: the requests it is about, the newest Qt version seen
// with it, the first seen without it, and the guard in front of it. The guard
// is in force with every older Qt, the versions between the last seen with
// the fault and the first seen without it too, where nobody has looked.
struct Fault
{
    // The guard's name, which also names the row: its reproducer
    // (tests/atspiguard/reproducers.txt) and takeOutOfForce go by it.
    const char *name;
    Requests requests;
    int seenIn;
    int fixedIn;
    Outcome (*guard)(const Request &);
};

// The rows, in the order in which their guards run.
std::span<const Fault> faultTable();

// Whether the row's guard stands in front of the running Qt: the running Qt
// is older than the first version seen without the fault, and the row has
// not been taken out of force.
bool inForce(const Fault &fault);

// Takes the row whose guard is named out of force for the rest of the
// process, so that a check of a new Qt can see whether the fault is still
// there (README.md: when a new Qt comes). False where no row has the name.
bool takeOutOfForce(std::string_view name);

// What the rows in force do with the request: the outcome of the first row
// whose guard does not pass it on, in the table's order; Outcome::Pass where
// every row passes it on.
Outcome outcomeOf(const Request &request);

// The version of the Qt library the program runs with (as QT_VERSION_CHECK
// gives it), which need not be the one it was built with.
int runningQt();

// A version as QT_VERSION_CHECK gives it, written as "6.8.2"; "not yet" for a
// fault still seen in the newest version checked.
QString versionName(int version);

} // namespace AtSpi
