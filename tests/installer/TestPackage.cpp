// The Debian package built from this tree: what it holds, what lintian says of it, that a second
// build gives the same bytes, and the tree it unpacks to, in which the program starts and quits and
// the plug-ins answer through their host. (Installing it for real: TestPackageInstall.cpp.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/installer/PackageBuild.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kPluginDir = std::string("/usr/") + QB_PLUGIN_DIR_FROM_PREFIX;
const std::string kHostPath = "/usr/sbin/quentobackup-plugin-host";

std::string RunOk(const std::vector<std::string>& argv, int expected = 0) {
    std::string output, errors;
    EXPECT_EQ(testsupport::RunProgram(argv, &output, &errors), expected) << argv[0] << " " << argv[1] << ": " << errors;
    return output;
}

// Two files' bytes compared without gtest's print of their difference (a line diff of two
// packages takes gigabytes): where they first differ, when they do.
testing::AssertionResult SameBytes(const std::string& one, const std::string& other) {
    if (one == other)
        return testing::AssertionSuccess();
    const auto first = std::mismatch(one.begin(), one.end(), other.begin(), other.end()).first;
    return testing::AssertionFailure() << "sizes " << one.size() << " and " << other.size() << ", first difference at byte "
                                       << (first - one.begin());
}

// One test, one package: making it is most of the time.
TEST(Package, ContentsLintianAndTheUnpackedProgram) {
    std::string why;
    const std::string package = installertest::BuiltPackage(&why);
    if (package.empty())
        GTEST_SKIP() << why;
    const std::string contents = RunOk({"dpkg-deb", "--contents", package});
    for (const std::string& path : std::vector<std::string>{"./usr/bin/QuentoBackup", "." + kPluginDir + "/libQuentoShadowCopy_btrfs.so", "." + kPluginDir + "/libZkIExDll.so",
          "." + kPluginDir + "/libZkNtfs.so", "." + kHostPath, std::string("./usr/share/applications/quentobackup.desktop"),
          std::string("./usr/share/icons/hicolor/scalable/apps/quentobackup.svg"),
          std::string("./usr/share/quentobackup/templates/"), std::string("./usr/share/quentobackup/help/index.html"),
          std::string("./usr/share/doc/quentobackup/copyright"),
          std::string("./usr/share/doc/quentobackup/changelog.gz"),
          std::string("./usr/share/man/man1/QuentoBackup.1.gz"),
          std::string("./usr/share/man/man8/quentobackup-plugin-host.8.gz"),
          std::string("./etc/xdg/autostart/quentobackup.desktop")})
        EXPECT_NE(contents.find(" " + path + "\n"), std::string::npos) << path << " not in\n" << contents;
    EXPECT_EQ(contents.find(" ./usr/include"), std::string::npos) << contents;
    for (const char* line : {"drwxr-xr-x root/root", "-rwxr-xr-x root/root", "-rw-r--r-- root/root"})
        EXPECT_NE(contents.find(line), std::string::npos) << line;

    // dependencies from the libraries its files link, and those it loads when first needed
    const std::string depends = RunOk({"dpkg-deb", "--field", package, "Depends"});
    for (const char* library : {"libc6", "libqt6widgets6", "libqt6network6", "libburn4", "libbtrfsutil1", "libmount1",
                                "libcurl4", "libssl3", "libdbus-1-3"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " not in " << depends;
    // help pages and "Ver" need a browser and an opener
    EXPECT_EQ(RunOk({"dpkg-deb", "--field", package, "Recommends"}), "xdg-utils\n");

    // the maintainer scripts call the plug-ins through the host
    testsupport::TempDir control;
    RunOk({"dpkg-deb", "--control", package, control.Path()});
    const std::string postinst = control.ReadFile("postinst");
    EXPECT_NE(postinst.find("quentobackup-plugin-host " + kPluginDir + "/libZkNtfs.so ZkSetCommonAccess /usr/share/quentobackup"),
              std::string::npos)
        << postinst;
    const std::string prerm = control.ReadFile("prerm");
    EXPECT_NE(prerm.find("program=/usr/bin/QuentoBackup\n"), std::string::npos) << prerm;
    EXPECT_NE(prerm.find("quentobackup-plugin-host " + kPluginDir + "/libZkIExDll.so ZkCheckInstance \"$program\" 0"),
              std::string::npos)
        << prerm;
    // a removal asks only an idle program to quit; nothing is asked of running programs otherwise
    EXPECT_NE(prerm.find(" QuentoBackup /QuitIfIdle"), std::string::npos) << prerm;
    EXPECT_EQ(prerm.find("/Quit "), std::string::npos) << prerm;
    EXPECT_EQ(control.ReadFile("postrm"), "");  // removal leaves the users' program homes alone
    // the log-in entry is a configuration file: a change made by the administrator survives upgrades
    EXPECT_EQ(control.ReadFile("conffiles"), "/etc/xdg/autostart/quentobackup.desktop\n");

    // lintian, pedantic, finds nothing but what the package's overrides explain: a test tree is
    // not built with the packaging flags (scripts/package.sh builds its own tree with them), so its
    // programs lack fortified functions and immediate binding, and the override that explains the
    // one file of the packaged build without them may find its tag silenced already.
    std::string output;
    const int status = testsupport::RunProgram(
        {"lintian", "--pedantic", "-I", "-E", "--fail-on", "error,warning", "--suppress-tags",
         "hardening-no-fortify-functions,hardening-no-bindnow,unused-override", package},
        &output, &output);
    // lintian says so when it runs as root, as CI does
    output = std::regex_replace(output, std::regex("running with root privileges is not recommended!\n"), "");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "") << output;

    // the same tree gives the same bytes: every member is dated by the commit, not by the build
    testsupport::TempDir again;
    std::string why2;
    const std::string second = installertest::PackageThisTree(again.Path(), "", &why2);
    ASSERT_FALSE(second.empty()) << why2;
    EXPECT_TRUE(SameBytes(testsupport::ReadWholeFile(second), testsupport::ReadWholeFile(package)))
        << "two builds differ; their control files:\n"
        << RunOk({"dpkg-deb", "--field", package}) << "and\n"
        << RunOk({"dpkg-deb", "--field", second});

    // unpacked, the program starts and quits, and the plug-ins answer through their host
    testsupport::TempDir dir;
    const std::string tree = dir / "tree";
    RunOk({"dpkg", "-x", package, tree});
    const std::string program = tree + "/usr/bin/QuentoBackup";
    const std::string host = tree + kHostPath;
    const std::string plugins = tree + kPluginDir;

    installertest::PackagedProgram instance(program, dir);
    ASSERT_TRUE(instance.Start()) << instance.Instance().readAllStandardError().toStdString();
    EXPECT_EQ(RunOk({host, plugins + "/libZkIExDll.so", "ZkCheckInstance", "/usr/bin/QuentoBackup", "0"}), "1\n");
    EXPECT_EQ(RunOk({host, plugins + "/libZkIExDll.so", "GetCommonSMPrograms"}), "/usr/share/applications\n");
    // the unpacked plug-in takes the tree for its installation
    EXPECT_EQ(RunOk({host, plugins + "/libZkNtfs.so", "ZkSetCommonAccess", tree + "/usr/share/quentobackup"}), "1\n");
    EXPECT_EQ(RunOk({host, plugins + "/libZkNtfs.so", "ZkSetCommonAccess", dir / "home"}), "0\n");

    std::string errors;
    EXPECT_EQ(instance.Launch({QStringLiteral("/Quit")}, &errors), 0) << errors;
    ASSERT_TRUE(instance.Instance().waitForFinished(installertest::PackagedProgram::kWaitMs));
    EXPECT_EQ(instance.Instance().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(instance.Instance().exitCode(), 0);
    EXPECT_EQ(RunOk({host, plugins + "/libZkIExDll.so", "ZkCheckInstance", "/usr/bin/QuentoBackup", "0"}), "0\n");
}

}  // namespace
