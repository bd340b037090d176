#pragma once
// Every test program's main: QtTest's own, with the C runtime's numbers then fixed as the
// program's main fixes them right after its application object (util/locale_numerico.h). The
// tests run under the users' locale (tests/CMakeLists.txt), so a test program that started
// otherwise would see numbers the program never sees. A test with a main of its own calls
// FixaLocaleNumerico() right after each application object it makes.

#include "util/locale_numerico.h"

#include <QtTest>

#define ZELVANI_TEST_MAIN(TestObject) QTEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP() FixaLocaleNumerico();)

#define ZELVANI_TEST_GUILESS_MAIN(TestObject) \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication) FixaLocaleNumerico();)
