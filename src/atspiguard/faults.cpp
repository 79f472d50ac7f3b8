#include "atspiguard/faults.h"

#include "atspiguard/guards.h"

#include <QVersionNumber>

#include <limits>

namespace AtSpi {

namespace {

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
// guards name the answer and the filter gives it. Each row is named after
// its guard (guards.cpp), which says what Qt does wrong.
#define ROW(guard, requests, seenIn, fixedIn)                                                      \
    {                                                                                              \
#guard, requests, seenIn, fixedIn, guard                                                   \
    }
// clang-format off
constexpr Fault faults[] = {
    // guard                          the requests: call, interface, members                        seen in  fixed
    ROW(getAllUnanswered,             (Requests{Properties, "", "GetAll"}),                           qt6112,  notYet),
    ROW(propertiesWithoutName,        (Requests{Properties, "", ""}),                                 qt682,   qt6112),
    ROW(protocolSignature,            (Requests{Either, "", ""}),                                     qt6112,  notYet),
    ROW(notAProperty,                 (Requests{Properties, "", ""}),                                 qt6112,  notYet),
    ROW(setterCalledAsMethod,         (Requests{Method, "", ""}),                                     qt6112,  notYet),
    ROW(tableOfACell,                 (Requests{Either, "Table", ""}),                                qt6112,  notYet),
    ROW(cellThatDoesNotExist,         (Requests{Method, "Table", "GetRowExtentAt GetColumnExtentAt IsSelected"}), qt642, qt662),
    ROW(cellIndexThatDoesNotExist,    (Requests{Method, "Table", "GetRowColumnExtentsAtIndex"}),      qt642,   qt662),
    ROW(tableWithoutColumns,          (Requests{Method, "Table", "GetRowAtIndex"}),                   qt6112,  notYet),
    ROW(editingWithoutEditableText,   (Requests{Either, "EditableText", ""}),                         qt6112,  notYet),
    ROW(insertTextLength,             (Requests{Method, "EditableText", "InsertText"}),               qt6112,  notYet),
    ROW(applicationIdUnanswered,      (Requests{Properties, "Application", "Set"}),                   qt6112,  notYet),
    ROW(rangeExtentsOfEveryCharacter, (Requests{Method, "Text", "GetRangeExtents"}),                  qt6112,  notYet),
    ROW(attributeRunWithoutValue,     (Requests{Method, "Text", "GetAttributes GetAttributeRun"}),    qt642,   qt682),
    ROW(attributeValueWithoutValue,   (Requests{Method, "Text", "GetAttributeValue"}),                qt6112,  notYet),
    ROW(offsetAtPointWithoutWindow,   (Requests{Method, "Text", "GetOffsetAtPoint"}),                 qt642,   qt682),
};
// clang-format on
#undef ROW

// Rows taken out of force (takeOutOfForce), by their place in the table.
bool outOfForce[std::size(faults)] = {};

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

std::span<const Fault> faultTable()
{
    return faults;
}

bool inForce(const Fault &fault)
{
    return runningQt() < fault.fixedIn && !outOfForce[&fault - faults];
}

bool takeOutOfForce(std::string_view name)
{
    for (const Fault &fault : faults) {
        if (name == fault.name) {
            outOfForce[&fault - faults] = true;
            return true;
        }
    }
    return false;
}

int runningQt()
{
    static const int version = [] {
        const QVersionNumber number = QVersionNumber::fromString(QLatin1String(qVersion()));
        return QT_VERSION_CHECK(number.majorVersion(), number.minorVersion(),
                                number.microVersion());
    }();
    return version;
}

QString versionName(int version)
{
    if (version == notYet)
        return QStringLiteral("not yet");
    return QStringLiteral("%1.%2.%3")
        .arg(version >> 16)
        .arg((version >> 8) & 0xff)
        .arg(version & 0xff);
}

Outcome outcomeOf(const Request &request)
{
    for (const Fault &fault : faults) {
        if (!inForce(fault) || !fault.requests.contain(request))
            continue;
        const Outcome outcome = fault.guard(request);
        if (outcome.kind != Outcome::Pass)
            return outcome;
    }
    return {};
}

} // namespace AtSpi
