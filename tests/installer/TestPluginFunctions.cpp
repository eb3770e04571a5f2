// Each export of the plug-ins as a table: the stack it is given, the string size, the stack it
// leaves. The exports run in this process, loaded from the built libraries.
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include "installer/InstanceProbe.h"
#include "installer/PluginCall.h"
#include "installer/VersionRule.h"
#include "platform/core/NamedLock.h"
#include "platform/core/SharedLibrary.h"
#include "shell/InstanceChannel.h"
#include "tests/installer/PluginLibraries.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace {

using installertest::StackCase;

class PluginFunctionTest : public ::testing::Test {
protected:
    // The locks live in this test's own runtime folder.
    testsupport::TempDir m_runtime;
    testsupport::EnvGuard m_env{"XDG_RUNTIME_DIR", m_runtime.Path()};

    void Check(const std::string& library, const StackCase& c) {
        SCOPED_TRACE(c.name);
        const installer::HostOutcome outcome = installer::CallPluginFunction(library, c.function, c.stackIn, c.stringSize);
        ASSERT_TRUE(outcome.called) << outcome.error;
        EXPECT_EQ(outcome.stack, c.stackOut);
    }
};

TEST_F(PluginFunctionTest, CommonFoldersPushOneWholeFolderOrTheEmptyText) {
    const StackCase cases[] = {
        {"menu folder", "GetCommonSMPrograms", {}, 1024, {"/usr/share/applications"}},
        {"start-up folder", "GetCommonStartup", {}, 1024, {"/etc/xdg/autostart"}},
        {"no shared desktop", "GetCommonDesktop", {}, 1024, {""}},
        {"entries below stay", "GetCommonStartup", {"a", "b"}, 1024, {"/etc/xdg/autostart", "b", "a"}},
        // "/usr/share/applications" is 23 bytes and its terminator one more
        {"a folder that just fits", "GetCommonSMPrograms", {}, 24, {"/usr/share/applications"}},
        {"a folder one byte too long is not cut", "GetCommonSMPrograms", {}, 23, {""}},
        {"start-up folder too long", "GetCommonStartup", {"a"}, 8, {"", "a"}},
    };
    for (const StackCase& c : cases)
        Check(installertest::kZkIExDll, c);
}

TEST_F(PluginFunctionTest, SystemCheckAnswersFromThePlatformVersion) {
    Check(installertest::kZkIExDll, {"version 5.2", "ZkIsWinXP", {"x"}, 16, {"1", "x"}});
}

TEST(VersionRule, MajorAndMinorCompareAsAPair) {
    struct Case {
        uint32_t platform, major, minor;
        bool later;
    };
    const Case cases[] = {
        {2, 4, 0, false}, {2, 5, 0, false}, {2, 5, 1, true}, {2, 5, 2, true},
        {2, 6, 0, true},  {2, 6, 1, true},  {2, 10, 0, true}, {1, 5, 1, false},  // not the NT family
    };
    for (const Case& c : cases) {
        common::OsVersionInfo version;
        version.platformId = c.platform;
        version.majorVersion = c.major;
        version.minorVersion = c.minor;
        EXPECT_EQ(installer::IsXpOrLater(version), c.later) << c.platform << ": " << c.major << "." << c.minor;
    }
}

TEST(InstanceLockName, BaseNameAndModeSuffix) {
    struct Case {
        std::string path, mode, name;
    };
    const Case cases[] = {
        {"/usr/bin/QuentoBackup", "0", shell::kInstanceLockName},  // the program's own lock
        {"/usr/bin/QuentoBackup", "", "QuentoBackupInstanceFr"},
        {"/usr/bin/QuentoBackup", "1", "QuentoBackupInstanceEx"},
        {"/usr/bin/QuentoBackup", "2", "QuentoBackupInstanceCnt"},
        {"/usr/bin/QuentoBackup", "1 ", "QuentoBackupInstanceFr"},
        {"/usr/bin/QuentoBackup", "01", "QuentoBackupInstanceFr"},
        {"/opt/q/Quento.Backup.exe", "0", "Quento.BackupInstanceFr"},
        {"QuentoBackup.exe", "1", "QuentoBackupInstanceEx"},
        {"/usr/bin/", "0", ""},  // no base name: refused, never the bare suffix
        {"/", "2", ""},
        {"", "0", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(installer::InstanceLockName(c.path, c.mode), c.name) << "[" << c.path << "] [" << c.mode << "]";
}

TEST_F(PluginFunctionTest, InstanceProbeAnswersFromTheHeldLock) {
    const std::string program = "/usr/bin/QuentoBackup";
    // Stacks given bottom first: the path, then the mode on top.
    const StackCase free[] = {
        {"no instance", "ZkCheckInstance", {program, "0"}, 64, {"0"}},
        {"entries below the two stay", "ZkCheckInstance", {"below", program, "0"}, 64, {"0", "below"}},
    };
    for (const StackCase& c : free)
        Check(installertest::kZkIExDll, c);
    // the probes made no lock file (the package probes every user's folder)
    EXPECT_FALSE(std::filesystem::exists(platform::NamedLock::LockFilePathFor(shell::kInstanceLockName)));

    platform::NamedLock instance(shell::kInstanceLockName);
    ASSERT_EQ(instance.Lock(0), platform::WaitResult::Signalled);
    const StackCase held[] = {
        {"running", "ZkCheckInstance", {program, "0"}, 64, {"1"}},
        {"asked twice, the same answer", "ZkCheckInstance", {program, "x"}, 64, {"1"}},
        {"another mode probes another name", "ZkCheckInstance", {program, "1"}, 64, {"0"}},
        {"a path ending in / is refused", "ZkCheckInstance", {"/usr/bin/", "0"}, 64, {"0"}},
        {"one entry only: no path", "ZkCheckInstance", {program}, 64, {"0"}},
        {"an empty stack", "ZkCheckInstance", {}, 64, {"0"}},
    };
    for (const StackCase& c : held)
        Check(installertest::kZkIExDll, c);

    // The bare suffix is never probed, even when someone holds that name.
    platform::NamedLock bare("InstanceFr");
    ASSERT_EQ(bare.Lock(0), platform::WaitResult::Signalled);
    Check(installertest::kZkIExDll, {"bare suffix held", "ZkCheckInstance", {"/usr/bin/", "0"}, 64, {"0"}});

    platform::NamedLock other("QuentoBackupInstanceCnt");
    ASSERT_EQ(other.Lock(0), platform::WaitResult::Signalled);
    Check(installertest::kZkIExDll, {"mode 2", "ZkCheckInstance", {program, "2"}, 64, {"1"}});
    instance.Unlock();
    Check(installertest::kZkIExDll, {"after the instance let go", "ZkCheckInstance", {program, "0"}, 64, {"0"}});
}

// An export called without a stack pops nothing and pushes nothing (and does not fail).
TEST_F(PluginFunctionTest, ExportsWithoutAStackDoNothing) {
    for (const auto& [library, functions] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {installertest::kZkIExDll, {"GetCommonSMPrograms", "GetCommonDesktop", "GetCommonStartup", "ZkCheckInstance", "ZkIsWinXP"}},
             {installertest::kZkNtfs, {"ZkSetCommonAccess"}}}) {
        platform::SharedLibrary plugin;
        ASSERT_TRUE(plugin.Open(library)) << plugin.GetError().Text();
        for (const std::string& function : functions) {
            auto* call = reinterpret_cast<PluginExport*>(plugin.Symbol(function));
            ASSERT_NE(call, nullptr) << plugin.GetError().Text();
            call(nullptr, 64, nullptr, nullptr);
            StackItem* top = nullptr;
            call(nullptr, 0, nullptr, &top);  // no room for a text: nothing pushed
            EXPECT_EQ(top, nullptr) << function;
        }
    }
}

// Only the exports leave a library: its own copy of the stack routines stays inside.
TEST(PluginLibraries, ExportOnlyTheirFunctions) {
    platform::SharedLibrary plugin;
    ASSERT_TRUE(plugin.Open(installertest::kZkIExDll)) << plugin.GetError().Text();
    EXPECT_NE(plugin.Symbol("ZkIsWinXP"), nullptr);
    EXPECT_EQ(plugin.Symbol("_ZN9installer10PushStringEPKc"), nullptr);
    EXPECT_EQ(plugin.Symbol("ZkSetCommonAccess"), nullptr);
}

}  // namespace
