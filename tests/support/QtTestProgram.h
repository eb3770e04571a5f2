#pragma once
// The start of a Qt Test program that holds the test classes of a whole folder (see QtTestMain.h):
// the list of classes is made from the folder's files when the build is configured.

namespace testsupport {

// An entry of a Qt Test program's list of classes.
struct QtTestClass {
    const char* name;
    int (*run)(int argc, char** argv);
};

// Runs the class named by argv[1] with the other arguments, or prints the classes and returns 2.
int RunQtTestClass(const QtTestClass* classes, int count, int argc, char** argv);

}  // namespace testsupport
