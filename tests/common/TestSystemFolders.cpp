/*
 * Checks how placeholders in path text and numeric folder ids turn into Linux folders, and what
 * the program reports about its own path and system version. The fixture builds a temporary home
 * and points HOME and the XDG variables at it before each of its tests, so expected paths are
 * built from m_home or m_dir, apart from fixed system folders such as /etc. The last test uses no
 * fixture, since its answers do not depend on the home.
 */
#include "common/SystemFolders.h"

#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A home with its own XDG settings: documents and desktop renamed as a Spanish desktop does.
class SystemFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = m_dir / "home/ana";
        m_dir.WriteFile("home/ana/.config/user-dirs.dirs",
                        "# written by xdg-user-dirs-update\n"
                        "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
                        "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
        m_env.Set("HOME", m_home);
        // Empty counts as not set: the expected paths fall back to .config and .local/share under
        // HOME.
        m_env.Set("XDG_CONFIG_HOME", "");
        m_env.Set("XDG_DATA_HOME", "");
    }

    testsupport::TempDir m_dir;
    testsupport::EnvGuard m_env;
    std::string m_home;
};

// The folder put in for a placeholder ends in a slash, so the text after it needs none:
// "<MYDOCS>Cartas" gives Documentos/Cartas under the home. Matching is case-sensitive, and
// "<mydocs>" stays as it is.
TEST_F(SystemFoldersTest, EveryPlaceholderEndsInAFolder) {
    const std::string h = m_home;
    struct Case {
        std::string text;
        std::string expanded;
    } cases[] = {
        {"<MYDOCS>Cartas", h + "/Documentos/Cartas"},
        {"<PRGDIR>app", "/opt/app"},
        {"<WINDIR>hosts", "/etc/hosts"},
        {"<SYSDIR>x", "/usr/lib/x"},
        {"<USERDIR>Music", h + "/Music"},
        {"<COMMONDIR>", "/usr/share/"},
        {"<FAVORITES>", h + "/.local/share/"},
        {"<RECENT>", h + "/.local/share/"},
        {"<SENDTO>", h + "/.local/share/"},
        {"<STARTMENU>", h + "/.local/share/applications/"},
        {"<STARTUP>", h + "/.config/autostart/"},
        {"<DESKTOP>", h + "/Escritorio/"},
        {"<SMPROGRAMS>", h + "/.local/share/applications/"},
        {"<COMMON_STARTMENU>", "/usr/share/applications/"},
        {"<COMMON_STARTUP>", "/etc/xdg/autostart/"},
        {"<COMMON_DESKTOP>", h + "/Escritorio/"},
        {"<COMMON_SMPROGRAMS>", "/usr/share/applications/"},
        // Only the first kind found (in table order) is replaced, every occurrence of it.
        {"<WINDIR>a;<SYSDIR>b", "/etc/a;<SYSDIR>b"},
        {"<SYSDIR>a;<WINDIR>b", "<SYSDIR>a;/etc/b"},
        {"<DESKTOP>1|<DESKTOP>2", h + "/Escritorio/1|" + h + "/Escritorio/2"},
        {"no placeholder", "no placeholder"},
        {"<mydocs>", "<mydocs>"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::ExpandPathMacros(c.text), c.expanded) << c.text;
}

// The user's folder is the home folder, wherever the documents folder is.
TEST_F(SystemFoldersTest, UserDirIsTheHomeFolder) {
    // Taking the parent of the documents folder would be right for $HOME/Documents but would give
    // /srv for the last value here.
    for (const char* documents : {"$HOME/", "$HOME/Data/Documents", "/srv/docs"}) {
        m_dir.WriteFile("home/ana/.config/user-dirs.dirs", std::string("XDG_DOCUMENTS_DIR=\"") + documents + "\"\n");
        EXPECT_EQ(common::ExpandPathMacros("<USERDIR>Pictures"), m_home + "/Pictures") << documents;
    }
}

TEST_F(SystemFoldersTest, UserFoldersWithoutXdgSettings) {
    // This folder is never created, so no user-dirs.dirs is found there and the English default
    // names apply, although SetUp wrote Spanish ones under .config.
    m_env.Set("XDG_CONFIG_HOME", m_dir / "empty-config");
    m_env.Set("XDG_DATA_HOME", m_dir / "data");
    EXPECT_EQ(common::GetSpecialFolder(common::kCsidlPersonal), m_home + "/Documents");
    EXPECT_EQ(common::GetSpecialFolder(common::kCsidlDesktopDirectory), m_home + "/Desktop");
    EXPECT_EQ(common::GetSpecialFolder(common::kCsidlStartup), m_dir / "empty-config/autostart");
    EXPECT_EQ(common::GetSpecialFolder(common::kCsidlStartMenu), m_dir / "data/applications");
    EXPECT_EQ(common::GetSpecialFolder(common::kCsidlFavorites), m_dir / "data");
    // An id without a folder gives an empty string.
    EXPECT_EQ(common::GetSpecialFolder(3), "");
}

TEST(SystemFolders, ProgramFileAndVersion) {
    char exe[4096] = {};
    // readlink adds no terminating zero: the zeroed buffer and the byte held back keep exe a valid
    // C string.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(common::GetProgramPath(), exe);
    EXPECT_EQ(common::GetExePath(), exe);
    EXPECT_EQ(common::GetWindowsDir(), "/etc");
    EXPECT_EQ(common::GetSystemDir(), "/usr/lib");
    EXPECT_TRUE(common::IsWinNT());
    common::OsVersionInfo info;
    ASSERT_TRUE(common::GetOSVersionInfo(&info));
    EXPECT_EQ(info.majorVersion, 5u);
    EXPECT_EQ(info.minorVersion, 2u);
    EXPECT_EQ(info.platformId, common::kPlatformWin32Nt);
    // The version structure is optional; a null pointer still reports success.
    EXPECT_TRUE(common::GetOSVersionInfo(nullptr));
}

}  // namespace
