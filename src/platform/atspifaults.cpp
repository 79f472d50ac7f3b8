#include "platform/atspifaults.h"

#include "platform/atspiguards.h"

#include <QVersionNumber>

#include <limits>

namespace AtSpi {

namespace {

// The version of the Qt library the program runs with, which need not be
// the one it was built with.
int runningQt()
{
    static const int version = [] {
        const QVersionNumber number = QVersionNumber::fromString(QLatin1String(qVersion()));
        return QT_VERSION_CHECK(number.majorVersion(), number.minorVersion(),
                                number.microVersion());
    }();
    return version;
}

// One of Qt's faults: the requests it is about, the first Qt version seen
// without it, and the guard in front of it. The guard is in force with every
// older Qt, the versions between the last seen with the fault and the first
// seen without it too, where nobody has looked.
struct Fault
{
    Requests requests;
    int fixedIn;
    Outcome (*guard)(const Request &);
};

// The Qt versions the table has been checked against are Debian 12's 6.4.2
// (also Ubuntu 24.04's) and Debian 13's 6.8.2.
constexpr int qt662 = QT_VERSION_CHECK(6, 6, 2);
constexpr int qt682 = QT_VERSION_CHECK(6, 8, 2);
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
    // the requests: call, interface, members               fixed   guard
    {{Properties, "", "GetAll"},                            notYet, getAllUnanswered},
    {{Properties, "", ""},                                  notYet, propertiesWithoutName},
    {{Either, "", ""},                                      notYet, protocolSignature},
    {{Properties, "", ""},                                  notYet, notAProperty},
    {{Method, "", ""},                                      notYet, setterCalledAsMethod},
    {{Either, "Table", ""},                                 notYet, tableOfACell},
    {{Method, "Table", "GetRowExtentAt GetColumnExtentAt"}, qt662,  cellThatDoesNotExist},
    {{Method, "Table", "IsSelected"},                       qt662,  cellThatDoesNotExist},
    {{Method, "Table", "GetRowColumnExtentsAtIndex"},       qt662,  cellIndexThatDoesNotExist},
    {{Method, "Table", "GetRowAtIndex"},                    notYet, tableWithoutColumns},
    {{Either, "EditableText", ""},                          notYet, editingWithoutEditableText},
    {{Method, "EditableText", "InsertText"},                notYet, insertTextLength},
    {{Properties, "Application", "Set"},                    notYet, applicationIdUnanswered},
    {{Method, "Text", "GetRangeExtents"},                   notYet, rangeExtentsOfEveryCharacter},
    {{Method, "Text", "GetAttributes GetAttributeRun"},     qt682,  attributeRunWithoutValue},
    {{Method, "Text", "GetAttributeValue"},                 notYet, attributeValueWithoutValue},
    {{Method, "Text", "GetOffsetAtPoint"},                  qt682,  offsetAtPointWithoutWindow},
};
// clang-format on

} // namespace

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
