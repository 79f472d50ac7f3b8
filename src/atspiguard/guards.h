// The guards of the fault table (faults.cpp), one for each of Qt's
// faults. The table hands each only the requests its row names; a guard
// passes on what Qt handles right. guards.cpp says what each fault is.
#pragma once

#include "atspiguard/request.h"

namespace AtSpi {

Outcome getAllUnanswered(const Request &request);
Outcome propertiesWithoutName(const Request &request);
Outcome protocolSignature(const Request &request);
Outcome notAProperty(const Request &request);
Outcome setterCalledAsMethod(const Request &request);
Outcome tableOfACell(const Request &request);
Outcome cellThatDoesNotExist(const Request &request);
Outcome cellIndexThatDoesNotExist(const Request &request);
Outcome tableWithoutColumns(const Request &request);
Outcome editingWithoutEditableText(const Request &request);
Outcome insertTextLength(const Request &request);
Outcome applicationIdUnanswered(const Request &request);
Outcome rangeExtentsOfEveryCharacter(const Request &request);
Outcome attributeRunWithoutValue(const Request &request);
Outcome attributeValueWithoutValue(const Request &request);
Outcome offsetAtPointWithoutWindow(const Request &request);

} // namespace AtSpi
