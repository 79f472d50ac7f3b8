// What the command benchmarks share: the program's main window, built the
// way the program builds it, so that they measure the window a user gets.
#pragma once

#include "program/ustundenplan.h"
#include "toolkit/application.h"
#include "toolkit/formloader.h"

#include <QTest>

// Builds fstundenplan as main() does and shows it; false when it never gets
// on screen, which leaves nothing to measure.
inline bool showMainWindow(TApplication &application)
{
    application.Initialize();
    RequireDerivedFormResource = true;
    Application->CreateForm(fstundenplan);
    fstundenplan->show();
    return QTest::qWaitForWindowExposed(fstundenplan);
}
