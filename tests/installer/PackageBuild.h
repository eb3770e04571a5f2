#pragma once
// The Debian package of this build tree, made by scripts/package.sh (the tree must be configured for
// the prefix /usr) once per ctest run (the set-up test Packages.MadeForTheirTests, whose folder
// QB_TEST_PACKAGES names) or, for a test program run by hand, once per program; and a program of the
// package started as a user would, offscreen, in a home of its own.

#include <QProcess>
#include <QProcessEnvironment>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace installertest {

// The package's path; empty, with `why` set, when this tree cannot be packaged.
std::string BuiltPackage(std::string* why);

// The version of UpgradePackage's package.
inline constexpr const char* kUpgradeVersion = QB_UPGRADE_VERSION;
// The same tree's package numbered kUpgradeVersion, an upgrade of BuiltPackage's; made as it is.
std::string UpgradePackage(std::string* why);

// Another package of this tree, made into `folder` now, numbered `version` when one is given; its
// path, or empty with `why` set.
std::string PackageThisTree(const std::string& folder, const std::string& version, std::string* why);

// Runs a program of the package in `home` (folders home, runtime and program below it), offscreen.
// This process takes the program's environment too, so that it finds the program's lock.
class PackagedProgram {
public:
    static constexpr int kWaitMs = 60000;

    // `runtime` false: the program runs without XDG_RUNTIME_DIR, its lock in the temporary folder.
    PackagedProgram(std::string program, const testsupport::TempDir& home, bool runtime = true);
    ~PackagedProgram();

    // Starts the running instance; false when it is not ready within the wait.
    bool Start();
    // Runs the program with `arguments` until it ends; its exit status, -1 when it did not end.
    int Launch(const QStringList& arguments, std::string* errors = nullptr) const;
    QProcess& Instance() { return m_instance; }

private:
    std::string m_program;
    testsupport::EnvGuard m_guard;
    QProcessEnvironment m_env;
    QProcess m_instance;
};

}  // namespace installertest
