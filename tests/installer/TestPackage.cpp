// The Debian package built from this tree: what it holds, what lintian says of it, and the tree
// it unpacks to, in which the program starts and quits and the plug-ins answer through their host.
// (Installing it for real: TestPackageInstall.cpp.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/installer/PackageBuild.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kPluginDir = std::string("/usr/") + QB_PLUGIN_DIR_FROM_PREFIX;
const std::string kHostPath = "/usr/libexec/quentobackup/quentobackup-plugin-host";

std::string RunOk(const std::vector<std::string>& argv, int expected = 0) {
    std::string output, errors;
    EXPECT_EQ(testsupport::RunProgram(argv, &output, &errors), expected) << argv[0] << " " << argv[1] << ": " << errors;
    return output;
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
          std::string("./usr/share/doc/quentobackup/changelog.gz")})
        EXPECT_NE(contents.find(" " + path + "\n"), std::string::npos) << path << " not in\n" << contents;
    EXPECT_EQ(contents.find(" ./usr/include"), std::string::npos) << contents;
    for (const char* line : {"drwxr-xr-x root/root", "-rwxr-xr-x root/root", "-rw-r--r-- root/root"})
        EXPECT_NE(contents.find(line), std::string::npos) << line;

    // dependencies from the libraries its files link
    const std::string depends = RunOk({"dpkg-deb", "--field", package, "Depends"});
    for (const char* library : {"libc6", "libqt6widgets6", "libqt6network6", "libburn4", "libbtrfsutil1"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " not in " << depends;

    // the maintainer scripts call the plug-ins through the host
    testsupport::TempDir control;
    RunOk({"dpkg-deb", "--control", package, control.Path()});
    const std::string postinst = control.ReadFile("postinst");
    EXPECT_NE(postinst.find(kHostPath + " " + kPluginDir + "/libZkNtfs.so ZkSetCommonAccess /usr/share/quentobackup"),
              std::string::npos)
        << postinst;
    const std::string prerm = control.ReadFile("prerm");
    EXPECT_NE(prerm.find(kHostPath + " " + kPluginDir + "/libZkIExDll.so ZkCheckInstance /usr/bin/QuentoBackup 0"),
              std::string::npos)
        << prerm;
    EXPECT_NE(prerm.find("/usr/bin/QuentoBackup /Quit"), std::string::npos) << prerm;
    EXPECT_EQ(control.ReadFile("postrm"), "");  // removal leaves the users' program homes alone

    // lintian finds no error
    std::string output;
    const int status = testsupport::RunProgram({"lintian", "--fail-on", "error", package}, &output, &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("\nE: "), std::string::npos) << output;
    EXPECT_NE(output.rfind("E: ", 0), 0u) << output;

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
