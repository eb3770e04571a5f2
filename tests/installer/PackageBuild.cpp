/*
 * Supplies the installer tests with Debian packages of this tree and runs a packaged program in a
 * home of its own. A request for a package first looks in the folder named by the environment, and
 * only when that holds none runs the packaging script; the outcome, good or bad, is kept for later
 * requests. The program runner changes this process's environment first and then copies it for its
 * children, so both sides look for the instance lock in the same place.
 */
#include "tests/installer/PackageBuild.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "shell/InstanceChannel.h"
#include "tests/support/RunProgram.h"

namespace installertest {

std::string PackageThisTree(const std::string& folder, const std::string& version, std::string* why) {
    if (std::string(QB_INSTALL_PREFIX) != "/usr") {
        *why = "this tree is configured for the prefix " QB_INSTALL_PREFIX "; the package needs /usr";
        return {};
    }
    std::vector<std::string> argv{QB_SOURCE_DIR "/scripts/package.sh", "--from", QB_BUILD_DIR, "--output", folder, "--quick"};
    if (!version.empty())
        argv.insert(argv.end(), {"--version", version});
    std::string output, errors;
    const int status = testsupport::RunProgram(argv, &output, &errors);
    if (status != 0 || output.empty()) {
        *why = "scripts/package.sh failed (" + std::to_string(status) + "): " + errors;
        return {};
    }
    // The path is the first line of the script's output: "/tmp/a.deb\nmore" gives "/tmp/a.deb".
    // Without a newline, find gives npos and the whole output is taken.
    return output.substr(0, output.find('\n'));
}

namespace {

// The package the set-up test made in its folder `kind` of QB_TEST_PACKAGES; empty when there is none
// (the program is run by hand, or the tree cannot be packaged: then it is made here, and says why).
std::string MadeForTheTests(const char* kind) {
    const char* made = std::getenv("QB_TEST_PACKAGES");
    if (!made || !*made)
        return {};
    // With an error code the iterator doesn't throw: a missing folder just gives no entries, and
    // the caller gets the empty string.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(made) + "/" + kind, error)) {
        if (entry.path().extension() == ".deb")
            return entry.path().string();
    }
    return {};
}

// One package of `version` for this program's life: the set-up test's, else made once here.
struct MadeOnce {
    bool looked = false;
    std::unique_ptr<testsupport::TempDir> folder;  // only for a package made here
    std::string package, reason;

    std::string Get(const char* kind, const std::string& version, std::string* why) {
        if (!looked) {
            // Set before the attempt, so a failed build is remembered and not repeated; later
            // calls report the same reason.
            looked = true;
            package = MadeForTheTests(kind);
            if (package.empty()) {
                folder = std::make_unique<testsupport::TempDir>();
                package = PackageThisTree(folder->Path(), version, &reason);
            }
        }
        if (!reason.empty())
            *why = reason;
        return reason.empty() ? package : std::string();
    }
};

}  // namespace

std::string BuiltPackage(std::string* why) {
    // Each of the two functions has its own static, so the base and upgrade packages are never
    // mixed up, and a folder made here lasts until the program exits.
    static MadeOnce made;
    return made.Get("base", "", why);
}

std::string UpgradePackage(std::string* why) {
    static MadeOnce made;
    return made.Get("upgrade", kUpgradeVersion, why);
}

PackagedProgram::PackagedProgram(std::string program, const testsupport::TempDir& home, bool runtime)
    : m_program(std::move(program)) {
    for (const char* folder : {"home", "runtime", "program"})
        ::mkdir((home / folder).c_str(), 0700);
    m_guard.Set("HOME", home / "home");
    m_guard.Set("XDG_DATA_HOME", home / "home/.local/share");
    m_guard.Set("XDG_CONFIG_HOME", home / "home/.config");
    m_guard.Set("QUENTOBACKUP_HOME", home / "program");
    m_guard.Set("QT_QPA_PLATFORM", "offscreen");
    // without a runtime folder the lock goes where the package's scripts look for it: /tmp
    m_guard.Set("XDG_RUNTIME_DIR", runtime ? home / "runtime" : "");
    m_guard.Set("TMPDIR", runtime ? "" : "/tmp");
    // Must follow the settings above, since it is a snapshot: a variable set later would not reach
    // the started programs.
    m_env = QProcessEnvironment::systemEnvironment();
}

PackagedProgram::~PackagedProgram() {
    if (m_instance.state() != QProcess::NotRunning) {
        m_instance.kill();
        m_instance.waitForFinished(kWaitMs);
    }
}

bool PackagedProgram::Start() {
    m_instance.setProcessEnvironment(m_env);
    m_instance.setProgram(QString::fromStdString(m_program));
    m_instance.start();
    // Each wait has its own limit, so a failing start can take up to twice kWaitMs.
    return m_instance.waitForStarted(kWaitMs) && shell::WaitForReadyInstance(kWaitMs);
}

int PackagedProgram::Launch(const QStringList& arguments, std::string* errors) const {
    QProcess launcher;
    launcher.setProcessEnvironment(m_env);
    launcher.setProgram(QString::fromStdString(m_program));
    launcher.setArguments(arguments);
    launcher.start();
    // A crash counts as not ended, giving -1. After a timeout, the local QProcess kills the
    // program as it is destroyed.
    const bool ended = launcher.waitForStarted(kWaitMs) && launcher.waitForFinished(kWaitMs) &&
                       launcher.exitStatus() == QProcess::NormalExit;
    if (errors)
        *errors = launcher.readAllStandardError().toStdString();
    return ended ? launcher.exitCode() : -1;
}

}  // namespace installertest
