// The package installed on this machine, upgraded while its program runs, and removed: only as
// root, and only where no quentobackup package is installed already (CI's fresh machine).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/installer/PackageBuild.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

bool PackageInstalled() {
    std::string status;
    testsupport::RunProgram({"dpkg-query", "-W", "-f=${db:Status-Status}", "quentobackup"}, &status);
    return !status.empty() && status != "not-installed";
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class PackageInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "installing a package needs root";
        if (PackageInstalled())
            GTEST_SKIP() << "a quentobackup package is installed on this machine already; it is left alone";
        m_package = installertest::BuiltPackage(&m_why);
        if (m_package.empty())
            GTEST_SKIP() << m_why;
        m_installed = true;
    }

    void TearDown() override {
        if (m_installed && PackageInstalled())
            testsupport::RunProgram({"dpkg", "--purge", "quentobackup"});
    }

    int Dpkg(const std::vector<std::string>& arguments, std::string* output) const {
        std::vector<std::string> argv{"dpkg"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return testsupport::RunProgram(argv, output, output);
    }

    std::string m_package, m_why;
    bool m_installed = false;
};

TEST_F(PackageInstallTest, InstallsUpgradesWhileTheProgramRunsAndRemovesCleanly) {
    std::string output;
    ASSERT_EQ(Dpkg({"--install", m_package}, &output), 0) << output;
    // the shared files are every user's to read, nobody's but root's to change
    const std::string shared = "/usr/share/quentobackup";
    EXPECT_EQ(ModeOf(shared), 0755u);
    EXPECT_EQ(ModeOf(shared + "/templates"), 0755u);

    // An upgrade asks the running program to quit first. Without a runtime folder its lock is in
    // /tmp/QuentoBackup-locks-0, which goes again unless it was there before.
    testsupport::TempDir home;
    const std::string lockFolder = "/tmp/QuentoBackup-locks-0";
    const bool hadLockFolder = ModeOf(lockFolder) != 0;
    {
        installertest::PackagedProgram instance("/usr/bin/QuentoBackup", home, false);
        ASSERT_TRUE(instance.Start()) << instance.Instance().readAllStandardError().toStdString();
        ASSERT_EQ(Dpkg({"--install", m_package}, &output), 0) << output;
        EXPECT_NE(output.find("QuentoBackup is running for root; asking it to quit"), std::string::npos) << output;
        ASSERT_TRUE(instance.Instance().waitForFinished(installertest::PackagedProgram::kWaitMs));
        EXPECT_EQ(instance.Instance().exitCode(), 0);
    }
    if (!hadLockFolder)
        std::filesystem::remove_all(lockFolder);

    ASSERT_EQ(Dpkg({"--remove", "quentobackup"}, &output), 0) << output;
    EXPECT_EQ(ModeOf("/usr/bin/QuentoBackup"), 0u);
    ASSERT_EQ(Dpkg({"--purge", "quentobackup"}, &output), 0) << output;
    EXPECT_FALSE(PackageInstalled());
    // the user's program home stays
    EXPECT_NE(ModeOf(home / "program/QuentoBackup.ini"), 0u);
}

}  // namespace
