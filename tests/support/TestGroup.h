#pragma once

// Several test classes linked into one program: each class registers its
// runner under its own name, and the program's first argument picks one.
// Included before every test source of a grouped program, after QtTest, so
// QTEST_MAIN and QTEST_GUILESS_MAIN register instead of defining main().
#include <QtTest/qtest.h>

namespace TestGroup {
using Runner = int (*)(int argc, char* argv[]);
bool add(const char* className, Runner runner);
int run(int argc, char* argv[]);
// The class the first argument picked; empty in a program of one class
// (a program run again as a child names it first too).
const char* pickedClass();
} // namespace TestGroup

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                    \
    static int runGrouped##TestObject(int argc, char* argv[])                  \
    {                                                                          \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();     \
        __VA_ARGS__                                                            \
        TestObject tc;                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                             \
        return QTest::qExec(&tc, argc, argv);                                  \
    }                                                                          \
    [[maybe_unused]] static const bool addedGrouped##TestObject                \
        = TestGroup::add(#TestObject, &runGrouped##TestObject);
