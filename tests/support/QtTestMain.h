#pragma once
// A Qt Test folder builds one program, not one per file: linking the window libraries with the
// sanitizers once per file cost most of a fresh build. Each Test*.cpp ends with
// QB_QTEST_MAIN(TestClass) in place of QTEST_MAIN(TestClass), its class named as the file. The
// program (qb_add_qtests in cmake/QbTargets.cmake) runs the class its first argument names, in a
// process of its own, and ctest lists one test per file:
//     tests_shell_windows TestMonitorStart [Qt Test arguments: -functions, a function name, -o ...]
// A file that does not register its class does not link: the program's list of classes is made
// from the folder's files and names testsupport::QtTestMain_<file> (QtTestProgram.h).

#include <QApplication>
#include <QtTest>

// What QTEST_MAIN's main does, for one class among several: initMain(), a fresh QApplication as
// QTEST_MAIN makes it, the source path QFINDTESTDATA starts from, then the class's tests.
#define QB_QTEST_MAIN(TestObject)                                            \
    namespace testsupport {                                                  \
    int QtTestMain_##TestObject(int argc, char** argv) {                     \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();   \
        QApplication app(argc, argv);                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                             \
        QTEST_DISABLE_KEYPAD_NAVIGATION                                      \
        TestObject tc;                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                           \
        return QTest::qExec(&tc, argc, argv);                                \
    }                                                                        \
    }
