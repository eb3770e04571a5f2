/*
 * Tests the work CZkBkConfig does beyond its ini file: finding and creating a temporary folder,
 * installing and listing project templates, merging mounted drives into the user's list, and
 * choosing the drive for a task. The tests set the fields directly and do not call Load, so a
 * result depends on those fields, on the environment variables ServicesTest redirects and on the
 * folders a test prepares. The detection test also swaps in a recorded system tree, which stays in
 * force until the test ends.
 */
#include "projects/config/CZkBkConfig.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/PathText.h"
#include "platform/core/SystemTree.h"
#include "projects/filetypes/CBkProjectTemplate.h"
#include "tests/projects/config/ServicesTest.h"

using platform::DriveType;
using projects::TempFolderType;
namespace fs = std::filesystem;

namespace {

// Size and the two flags before disabled are the same for all, so entries in the target test
// differ by name, type and whether they are disabled.
CDiskDrive Drive(const std::string& name, DriveType type, int disabled = 0) {
    return CDiskDrive{name, type, 1000, 1, 1, disabled};
}

}  // namespace

// Goes down the chain of fallbacks: the folder of the chosen type, then the system one, then one
// in the program home. The steps build on each other, as links made earlier stay in place for the
// later checks.
TEST_F(ServicesTest, TempFolderByTypeAndItsFallbacks) {
    CZkBkConfig config(m_dir / "home/QuentoBackup.ini");
    const std::string systemTemp = CZkBkConfig::GetSystemTempFolder();

    config.iTempType = TempFolderType::System;
    EXPECT_EQ(config.GetTempFolder(), systemTemp);
    struct stat st {};
    ASSERT_EQ(stat(systemTemp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // private inside the shared temporary folder

    config.iTempType = TempFolderType::InBackupFolder;
    config.BackupFolder = m_dir / "Bk/";
    // Bk does not exist yet, so GetTempFolder has to create the whole path, parents included.
    EXPECT_EQ(config.GetTempFolder(), m_dir / "Bk/Temp/$QuentoBackup/");
    EXPECT_TRUE(fs::is_directory(m_dir / "Bk/Temp/$QuentoBackup"));
    // The static form takes its values as arguments and gives an empty text when the backup folder
    // is empty. It adds a missing slash, so /c becomes /c/$QuentoBackup/, and an unknown type such
    // as 7 counts as the system one.
    EXPECT_EQ(CZkBkConfig::GetTempFolderOf(TempFolderType::InBackupFolder, "", ""), "");
    EXPECT_EQ(CZkBkConfig::GetTempFolderOf(TempFolderType::InChosenFolder, "/b/", "/c"), "/c/$QuentoBackup/");
    EXPECT_EQ(CZkBkConfig::GetTempFolderOf(static_cast<TempFolderType>(7), "/b/", "/c"), systemTemp);

    config.iTempType = TempFolderType::InChosenFolder;
    config.sTempFolder = m_dir / "chosen";
    EXPECT_EQ(config.GetTempFolder(), m_dir / "chosen/$QuentoBackup/");

    // No folder chosen, or one that is a link elsewhere: the system one, never the bare temp folder.
    config.sTempFolder.clear();
    EXPECT_EQ(config.GetTempFolder(), systemTemp);
    fs::create_directories(m_dir / "victim");
    fs::create_directories(m_dir / "linked");
    // The link leads to a real folder, so a check that followed links would accept it. The link
    // itself has to be noticed.
    fs::create_directory_symlink(m_dir / "victim", m_dir / "linked/$QuentoBackup");
    config.sTempFolder = m_dir / "linked/";
    EXPECT_EQ(config.GetTempFolder(), systemTemp);

    // The system one unusable too: the program home's own folder.
    fs::remove_all(systemTemp);
    // The link is made at the name without its trailing slash, since a new link cannot be created
    // under a name that ends in one. sTempFolder still leads to the first link, so both earlier
    // choices are now refused.
    fs::create_directory_symlink(m_dir / "victim", common::RemoveBackslash(systemTemp));
    EXPECT_EQ(config.GetTempFolder(), m_dir / "home/$QuentoBackup/");
    EXPECT_TRUE(fs::is_directory(m_dir / "home/$QuentoBackup"));
    EXPECT_TRUE(fs::is_directory(m_dir / "victim"));
}

// Two program homes on one machine (two users, or a test beside the real home) each empty their
// temporary folder at start: they must never share one.
TEST_F(ServicesTest, EachProgramHomeHasASystemTempFolderOfItsOwn) {
    std::vector<std::string> folders;
    for (const char* home : {"home", "other-home"}) {
        // Set before the folder is asked for, as the system folder's name depends on the program
        // home. TMPDIR is the same in both rounds, so only the home can make the two names differ.
        m_env.Set("QUENTOBACKUP_HOME", m_dir / home);
        CZkBkConfig config(m_dir / home + "/QuentoBackup.ini");
        config.iTempType = TempFolderType::System;
        const std::string folder = config.GetTempFolder();
        EXPECT_EQ(folder, CZkBkConfig::GetSystemTempFolder());
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(folder.rfind(m_dir / "tmp/", 0), 0u) << folder;
        struct stat st {};
        // lstat does not follow a link, so the check for a folder below would fail on a link to
        // one.
        ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
        folders.push_back(folder);
    }
    EXPECT_NE(folders[0], folders[1]);
}

TEST_F(ServicesTest, UsableTempFolders) {
    fs::create_directories(m_dir / "user/work");
    struct Case {
        std::string folder;
        bool usable;
    };
    // HOME and TMPDIR point to user and tmp here, which makes those two the home and the system
    // temporary folder. A trailing slash makes no difference to the answer.
    const Case cases[] = {
        {m_dir / "user/work/", true},
        {m_dir / "user/work", true},
        {"/", false},
        {m_dir / "user/", false},  // the home folder itself
        {m_dir / "tmp", false},    // the system temporary folder itself
        {m_dir / "missing/", false},
        {"relative/", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZkBkConfig::IsUsableTempFolder(c.folder), c.usable) << c.folder;
}

TEST_F(ServicesTest, ShippedTemplatesAreInstalledOnceAndListedAsProjectTypes) {
    ASSERT_TRUE(fs::is_directory(CZkBkConfig::GetShippedTemplatesFolder())) << CZkBkConfig::GetShippedTemplatesFolder();
    CZkBkConfig config(m_dir / "home/QuentoBackup.ini");
    // The program home is new and has no Plugin folder, so this call has to install the shipped
    // templates before it can list them.
    config.LoadProjectTypes();
    const std::string plugin = CZkBkConfig::GetPluginFolder();
    EXPECT_EQ(plugin, m_dir / "home/Plugin/");
    ASSERT_GE(config.ProjectTypes.size(), 4u);
    // Strictly rising paths mean that the list is sorted and holds no path twice.
    for (size_t i = 1; i < config.ProjectTypes.size(); ++i)
        EXPECT_LT(config.ProjectTypes[i - 1].Path, config.ProjectTypes[i].Path);
    const int documents = config.FindProjectType(plugin + "Documents.fsh");
    // FindProjectType gives -1 when nothing matches, so the index is checked before it is used.
    ASSERT_GE(documents, 0);
    EXPECT_EQ(config.ProjectTypes[documents].Description, "Documents");
    EXPECT_EQ(config.ProjectTypes[documents].Flags,
              CBkProjectTemplate::kHasIncludeTypes | CBkProjectTemplate::kHasExcludeTypes);
    const int mail = config.FindProjectType(plugin + "Mail.fsh");
    ASSERT_GE(mail, 0);
    EXPECT_EQ(config.ProjectTypes[mail].Flags, CBkProjectTemplate::kHasExcludeTypes);
    EXPECT_EQ(config.FindProjectType(""), -1);
    EXPECT_EQ(config.FindProjectType(plugin + "documents.fsh"), -1);  // file names compare exactly

    // The user's changes stay: a deleted template is not brought back, a new one is listed,
    // folders and other files are not.
    fs::remove(plugin + "Mail.fsh");
    CBkProjectTemplate own;
    // The extension is accepted in capitals, although FindProjectType compares the whole path
    // exactly.
    own.path = plugin + "Own.FSH";
    own.Description = "Own";
    ASSERT_TRUE(own.Save());
    fs::create_directory(plugin + "folder.fsh");
    std::ofstream(plugin + "notes.txt") << "x";
    // The list is built anew: Mail.fsh drops out because its file is gone, and the second call
    // does not install it again.
    config.LoadProjectTypes();
    EXPECT_EQ(config.FindProjectType(plugin + "Mail.fsh"), -1);
    const int index = config.FindProjectType(plugin + "Own.FSH");
    ASSERT_GE(index, 0);
    EXPECT_EQ(config.ProjectTypes[index].Flags, 0);
    EXPECT_EQ(config.FindProjectType(plugin + "folder.fsh"), -1);
    EXPECT_EQ(config.FindProjectType(plugin + "notes.txt"), -1);
}

TEST_F(ServicesTest, DetectionKeepsTheUsersEntriesAndDriveOrder) {
    platform::ScopedSystemTree tree(platform::SystemTree(testsupport::FixturesDir() + "/drives/workstation"));
    CZkBkConfig config(m_dir / "home/QuentoBackup.ini");
    // The fifth value tells the entries apart: 1 for the user's own, 0 for detected ones. Only a
    // detected entry may be dropped when its drive is gone.
    config.DiskDrives = {
        CDiskDrive{"/media/ana/DVD_2024", DriveType::CdRom, 42, 0, 1, 1},  // the user's: left as it is
        CDiskDrive{"/media/zz", DriveType::Removable, 7, 1, 0, 0},         // detected before, gone now: dropped
        CDiskDrive{"/mnt/m", DriveType::Removable, 9, 1, 1, 0},            // the user's, not mounted: stays
    };
    config.DetectDrives();
    std::vector<std::string> names;
    for (const CDiskDrive& d : config.DiskDrives)
        names.push_back(d.Drive);
    // Of the three entries two stay and five mounted drives join them, sorted by name. DVD_2024 is
    // mounted too, but its entry is kept and not doubled.
    ASSERT_EQ(names, (std::vector<std::string>{"/home/ana/remote", "/media/ana/DVD_2024", "/media/ana/MY STICK",
                                               "/mnt/card", "/mnt/m", "/mnt/nas", "/mnt/usbdisk"}));
    EXPECT_EQ(config.DiskDrives[1], (CDiskDrive{"/media/ana/DVD_2024", DriveType::CdRom, 42, 0, 1, 1}));
    EXPECT_EQ(config.DiskDrives[2], (CDiskDrive{"/media/ana/MY STICK", DriveType::Removable, 0, 1, 0, 0}));
    EXPECT_EQ(config.DiskDrives[0].DriveType, DriveType::Remote);
    EXPECT_EQ(config.DiskDrives[6].DriveType, DriveType::Removable);  // a USB disk without the removable flag

    // Drive information: by mount point or by device; an optical drive of unknown size by its write mode.
    CDiskDrive dvd{"/dev/sr0", DriveType::Unknown, 0, 0, 1, 0};
    // The record names a device and not a mount point; the call fills in type and size in place.
    EXPECT_TRUE(CZkBkConfig::ReadDriveInfo(dvd));
    EXPECT_EQ(dvd.DriveType, DriveType::CdRom);
    EXPECT_EQ(dvd.Size, 650LL * 1024 * 1024);
    dvd.DirectWrite = 1;
    CZkBkConfig::ReadDriveInfo(dvd);
    // With DirectWrite set the same disc counts as 550 MB instead of 650.
    EXPECT_EQ(dvd.Size, 550LL * 1024 * 1024);
    EXPECT_EQ(dvd.GetCurrentRoot(), "/media/ana/DVD_2024");
    CDiskDrive unplugged{"/media/ana/OTHER", DriveType::Removable, 99, 1, 1, 0};
    EXPECT_FALSE(CZkBkConfig::ReadDriveInfo(unplugged));  // not the file system below it
    // The old values are cleared, so a size of 99 from an earlier look does not linger on a drive
    // that is not there.
    EXPECT_EQ(unplugged.DriveType, DriveType::Unknown);
    EXPECT_EQ(unplugged.Size, 0);
    // A device that is not mounted has no root, which is given as an empty text.
    EXPECT_EQ(CDiskDrive{"/dev/sdz9"}.GetCurrentRoot(), "");
}

TEST_F(ServicesTest, CheckDiskDrivesChoosesTheTarget) {
    CZkBkConfig config(m_dir / "home/QuentoBackup.ini");
    CDiskDrive target{"/mnt/x", DriveType::Fixed, 5, 0, 0, 0};
    // With no drives the result is -1, but the record is still overwritten with a default
    // removable drive, so its former name is lost.
    EXPECT_EQ(config.CheckDiskDrives(target, true), -1);
    EXPECT_EQ(target, (CDiskDrive{"", DriveType::Removable, 1457500, 1, 1, 0}));

    struct Case {
        std::vector<CDiskDrive> drives;
        std::string defaultDrive;
        std::string own;
        bool preferOwn;
        int expected;
    };
    // The own drive wins if it is preferred and enabled, as /c in the second case. Next comes the
    // default drive, which in the fourth case beats the CD drive at entry 2. A disabled default is
    // passed over: in the fifth case /a gives way to /c.
    const Case cases[] = {
        // Own drive disabled, no default drive of that name: the first CD/DVD drive.
        {{Drive("/c", DriveType::Fixed, 1), Drive("/e", DriveType::CdRom)}, "/d", "/c", true, 1},
        {{Drive("/a", DriveType::Removable), Drive("/c", DriveType::Fixed)}, "", "/c", true, 1},
        {{Drive("/a", DriveType::Removable), Drive("/c", DriveType::Fixed)}, "/a", "/c", false, 0},
        {{Drive("/a", DriveType::Removable), Drive("/c", DriveType::Fixed), Drive("/d", DriveType::CdRom)},
         "/c",
         "/x",
         true,
         1},
        {{Drive("/a", DriveType::Removable, 1), Drive("/c", DriveType::Fixed)}, "/a", "", false, 1},
        {{Drive("/a", DriveType::Removable, 1), Drive("/c", DriveType::Fixed, 1)},
         "",
         "/c",
         true,
         0},  // all disabled: entry 0
    };
    for (const Case& c : cases) {
        config.DiskDrives = c.drives;
        config.DefDrvLetter = c.defaultDrive;
        // Only the name is filled in, so the last check shows that the whole chosen entry was
        // copied into the record.
        CDiskDrive record{c.own, DriveType::Unknown, 0, 0, 0, 0};
        EXPECT_EQ(config.CheckDiskDrives(record, c.preferOwn), c.expected) << c.own;
        EXPECT_EQ(record, c.drives[c.expected]) << c.own;
    }
}
