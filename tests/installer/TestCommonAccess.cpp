// Common access through the access plug-in installed in a prefix of the test's own: every user
// reads and traverses the program's shared folders, nobody but the owner writes to them, and
// nothing outside the installation is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <sys/stat.h>

#include "installer/CommonAccess.h"
#include "tests/installer/PluginLibraries.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class CommonAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_prefix = m_dir / "prefix";
        m_plugin = m_prefix + "/" + QB_PLUGIN_DIR_FROM_PREFIX + "/libZkNtfs.so";
        fs::create_directories(fs::path(m_plugin).parent_path());
        fs::copy_file(installertest::kZkNtfs, m_plugin);
        m_shared = m_prefix + "/share/quentobackup";
        Make("", 0700, true);
        Make("/templates", 0777, true);
        Make("/templates/Office.fsh", 0600, false);
        Make("/templates/Shared.fsh", 0666, false);
        Make("/help", 0750, true);
        Make("/help/index.html", 0640, false);
        Make("/helper", 0700, false);
        m_outside = m_dir.WriteFile("outside/secret", "x");
        ::chmod(m_outside.c_str(), 0600);
        fs::create_symlink(m_outside, m_shared + "/help/link");
        fs::create_symlink(m_dir / "outside", m_prefix + "/share/outside-link");
        // what else the prefix holds: another package's shared folder, a name that starts alike
        m_dir.WriteFile("prefix/share/doc/other/README", "x");
        m_dir.WriteFile("prefix/share/quentobackup-extra/file", "x");
        for (const char* folder : {"/share", "/share/doc", "/share/doc/other", "/share/quentobackup-extra"})
            ::chmod((m_prefix + folder).c_str(), 0700);
    }

    void Make(const std::string& relative, mode_t mode, bool folder) {
        const std::string path = m_shared + relative;
        if (folder)
            fs::create_directories(path);
        else
            m_dir.WriteFile(path.substr(m_dir.Path().size() + 1), "content");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }

    static mode_t ModeOf(const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    std::map<std::string, mode_t> SharedModes() const {
        std::map<std::string, mode_t> modes;
        for (const auto& entry : fs::recursive_directory_iterator(m_shared))
            if (!entry.is_symlink())
                modes[entry.path().string().substr(m_shared.size())] = ModeOf(entry.path());
        modes[""] = ModeOf(m_shared);
        return modes;
    }

    std::string Call(const std::string& path) const {
        const installer::HostOutcome outcome = installer::CallPluginFunction(m_plugin, "ZkSetCommonAccess", {path});
        EXPECT_TRUE(outcome.called) << outcome.error;
        return outcome.stack.size() == 1 ? outcome.stack[0] : "stack of " + std::to_string(outcome.stack.size());
    }

    testsupport::TempDir m_dir;
    std::string m_prefix, m_plugin, m_shared, m_outside;
};

TEST_F(CommonAccessTest, EveryoneReadsAndTraversesNobodyElseWrites) {
    EXPECT_EQ(Call(m_shared), "1");
    const std::map<std::string, mode_t> expected{
        {"", 0755},
        {"/templates", 0755},
        {"/templates/Office.fsh", 0644},
        {"/templates/Shared.fsh", 0644},
        {"/help", 0755},
        {"/help/index.html", 0644},
        {"/helper", 0744},  // a file gets no traverse right of its own
    };
    EXPECT_EQ(SharedModes(), expected);
    // a link inside is not followed out of the installation
    EXPECT_EQ(ModeOf(m_outside), 0600u);
    // asked again, the same modes
    EXPECT_EQ(Call(m_shared + "/"), "1");
    EXPECT_EQ(SharedModes(), expected);
}

TEST_F(CommonAccessTest, PathsOutsideTheInstallationAreRefusedAndLeftAlone) {
    // Every path here lies in the test's folder: a fault of the refusal changes nothing else.
    const std::map<std::string, mode_t> before = SharedModes();
    const mode_t outsideFolder = ModeOf(m_dir / "outside");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"outside the prefix", m_outside},
        {"outside through ..", m_prefix + "/share/../../outside/secret"},
        {"outside through a link", m_prefix + "/share/outside-link/secret"},
        {"the prefix itself", m_prefix},
        {"the prefix's share folder", m_prefix + "/share"},
        {"another package's folder", m_prefix + "/share/doc/other"},
        {"a folder whose name starts alike", m_prefix + "/share/quentobackup-extra"},
        {"the plug-ins' folder", m_prefix + "/" + QB_PLUGIN_DIR_FROM_PREFIX},
        {"above the prefix", m_dir.Path()},
        {"nothing there", m_prefix + "/share/missing"},
        {"no path", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.path), "0") << c.name;
    EXPECT_EQ(ModeOf(m_outside), 0600u);
    EXPECT_EQ(ModeOf(m_dir / "outside"), outsideFolder);
    EXPECT_EQ(SharedModes(), before);
    for (const char* folder : {"/share", "/share/doc", "/share/doc/other", "/share/quentobackup-extra"})
        EXPECT_EQ(ModeOf(m_prefix + folder), 0700u) << folder;
}

// A file or folder inside the shared folder is the package's too.
TEST_F(CommonAccessTest, APartOfTheSharedFolderIsOpened) {
    EXPECT_EQ(Call(m_shared + "/templates"), "1");
    EXPECT_EQ(ModeOf(m_shared + "/templates/Office.fsh"), 0644u);
    EXPECT_EQ(ModeOf(m_shared), 0700u);
}

// The built plug-in belongs to the build tree: anything outside that tree is refused.
TEST_F(CommonAccessTest, ABuiltPluginOnlyOpensItsBuildTree) {
    const installer::HostOutcome outcome =
        installer::CallPluginFunction(installertest::kZkNtfs, "ZkSetCommonAccess", {m_shared});
    ASSERT_TRUE(outcome.called) << outcome.error;
    EXPECT_EQ(outcome.stack, std::vector<std::string>{"0"});
    EXPECT_EQ(ModeOf(m_shared), 0700u);
}

TEST(InstallPrefix, FromThePluginsOwnPlace) {
    const std::string dir = QB_PLUGIN_DIR_FROM_PREFIX;
    EXPECT_EQ(installer::InstallPrefixOf("/usr/" + dir + "/libZkNtfs.so", dir), "/usr");
    EXPECT_EQ(installer::InstallPrefixOf("/tmp/x/usr/" + dir + "/libZkNtfs.so", dir), "/tmp/x/usr");
    EXPECT_EQ(installer::InstallPrefixOf("/usr/lib/elsewhere/libZkNtfs.so", dir), "");
    EXPECT_EQ(installer::InstallPrefixOf("/" + dir + "/libZkNtfs.so", dir), "");
    EXPECT_EQ(installer::InstallPrefixOf("libZkNtfs.so", dir), "");
}

}  // namespace
