// The rows of the AT-SPI guard's fault table as the running Qt sees them,
// one line each, tab-separated: the guard's name, the newest Qt seen with
// the fault, the first seen without it, and whether the row is in force.
// The first line names the running Qt. reproducers_test.sh compares them
// with what the reproducers show.
#include "atspiguard/faults.h"

#include <cstdio>

int main()
{
    std::printf("Qt\t%s\n", qPrintable(AtSpi::versionName(AtSpi::runningQt())));
    for (const AtSpi::Fault &fault : AtSpi::faultTable())
        std::printf("%s\t%s\t%s\t%s\n", fault.name, qPrintable(AtSpi::versionName(fault.seenIn)),
                    qPrintable(AtSpi::versionName(fault.fixedIn)),
                    AtSpi::inForce(fault) ? "in force" : "not in force");
    return 0;
}
