// Test entry: every test runs inside the program's own application object,
// with its style and default font, as the window does.
#pragma once

#include "toolkit/application.h"

#include <QTest>

#define STUNDENPLAN_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TApplication application(argc, argv);                                                      \
        application.Initialize();                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
