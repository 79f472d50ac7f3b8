#include "platform/atspifaults.h"

#include "platform/atspiguards.h"

#include <QVersionNumber>

#include <limits>

namespace AtSpi {

namespace {

// One of Qt's faults: the requests it is about, the newest Qt version seen
// with it, the first seen without it, and the guard in front of it. The guard
// is in force with every older Qt, the versions between the last seen with
// the fault and the first seen without it too, where nobody has looked.
struct Fault
{
    Requests requests;
    int seenIn;
    int fixedIn;
    Outcome (*guard)(const Request &);
};

// The Qt versions the table has been checked against: Debian 12's 6.4.2
// (also Ubuntu 24.04's), Debian 13's 6.8.2 and Debian testing's 6.11.2.
constexpr int qt642 = QT_VERSION_CHECK(6, 4, 2);
constexpr int qt662 = QT_VERSION_CHECK(6, 6, 2);
constexpr int qt682 = QT_VERSION_CHECK(6, 8, 2);
constexpr int qt6112 = QT_VERSION_CHECK(6, 11, 2);
constexpr int newestChecked = qt6112;
// Still there in the newest version checked.
constexpr int notYet = std::numeric_limits<int>::max();

constexpr auto Method = Requests::Method;
constexpr auto Properties = Requests::Properties;
constexpr auto Either = Requests::Either;

// The guards run in this order. The two rows that answer (GetAll, the Id set)
// need what the filter holds, Qt's handler and the connection, so their
// guards name the answer and the filter gives it.
// clang-format off
constexpr Fault faults[] = {
    // the requests: call, interface, members               seen in  fixed   guard
    {{Properties, "", "GetAll"},                            qt6112,  notYet, getAllUnanswered},
    {{Properties, "", ""},                                  qt682,   qt6112, propertiesWithoutName},
    {{Either, "", ""},                                      qt6112,  notYet, protocolSignature},
    {{Properties, "", ""},                                  qt6112,  notYet, notAProperty},
    {{Method, "", ""},                                      qt6112,  notYet, setterCalledAsMethod},
    {{Either, "Table", ""},                                 qt6112,  notYet, tableOfACell},
    {{Method, "Table", "GetRowExtentAt GetColumnExtentAt"}, qt642,   qt662,  cellThatDoesNotExist},
    {{Method, "Table", "IsSelected"},                       qt642,   qt662,  cellThatDoesNotExist},
    {{Method, "Table", "GetRowColumnExtentsAtIndex"},       qt642,   qt662,  cellIndexThatDoesNotExist},
    {{Method, "Table", "GetRowAtIndex"},                    qt6112,  notYet, tableWithoutColumns},
    {{Either, "EditableText", ""},                          qt6112,  notYet, editingWithoutEditableText},
    {{Method, "EditableText", "InsertText"},                qt6112,  notYet, insertTextLength},
    {{Properties, "Application", "Set"},                    qt6112,  notYet, applicationIdUnanswered},
    {{Method, "Text", "GetRangeExtents"},                   qt6112,  notYet, rangeExtentsOfEveryCharacter},
    {{Method, "Text", "GetAttributes GetAttributeRun"},     qt642,   qt682,  attributeRunWithoutValue},
    {{Method, "Text", "GetAttributeValue"},                 qt6112,  notYet, attributeValueWithoutValue},
    {{Method, "Text", "GetOffsetAtPoint"},                  qt642,   qt682,  offsetAtPointWithoutWindow},
};
// clang-format on

// A Qt newer than the newest checked must be checked against every row: each
// fault is then seen again (the row's "seen in" moves up) or gone (the row
// gets its "fixed"). Moving newestChecked up without that fails here.
constexpr bool everyRowChecked()
{
    for (const Fault &fault : faults)
        if (fault.seenIn >= fault.fixedIn ||
            (fault.fixedIn == notYet) != (fault.seenIn == newestChecked))
            return false;
    return true;
}
static_assert(everyRowChecked(), "a row of the fault table was not checked against the newest Qt");

} // namespace

int runningQt()
{
    static const int version = [] {
        const QVersionNumber number = QVersionNumber::fromString(QLatin1String(qVersion()));
        return QT_VERSION_CHECK(number.majorVersion(), number.minorVersion(),
                                number.microVersion());
    }();
    return version;
}

Outcome outcomeOf(const Request &request)
{
    for (const Fault &fault : faults) {
        if (runningQt() >= fault.fixedIn || !fault.requests.contain(request))
            continue;
        const Outcome outcome = fault.guard(request);
        if (outcome.kind != Outcome::Pass)
            return outcome;
    }
    return {};
}

} // namespace AtSpi
