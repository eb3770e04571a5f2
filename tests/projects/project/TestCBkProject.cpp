#include "projects/project/CBkProject.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "common/ScrambleKey.h"
#include "common/SpanishErrors.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Time.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/projects/project/CBkProjectTest.h"
#include "tests/support/DamagedProjectFile.h"
#include "tests/support/EnglishWords.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;

namespace {

std::string GoldenPath() { return testsupport::FixturesDir() + "/projects/project/project.cfg"; }

std::string ReadGolden() {
    const platform::Result<std::string> content = platform::ReadWholeFile(GoldenPath());
    EXPECT_TRUE(content) << content.GetError().Text();
    return content ? *content : std::string();
}

mode_t FileMode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

CBkFolderItem* AddFolder(CBkRootItem& root, const std::string& path, uint32_t flags, projects::IncludeMethod method,
                         bool recursive) {
    auto folder = std::make_unique<CBkFolderItem>(&root);
    folder->RelativePath = path;
    folder->uDetectChanges = flags;
    folder->iIncludeMethod = method;
    folder->bRecursive = recursive;
    CBkFolderItem* added = folder.get();
    root.AddFolder(std::move(folder));
    return added;
}

CBkRootItem* AddRoot(CBkProject& project, const std::string& path, int32_t id) {
    auto root = std::make_unique<CBkRootItem>(&project);
    EXPECT_TRUE(root->SetRootPath(path));
    root->ID = id;
    return project.AddRoot(std::move(root));
}

// The project the golden project.cfg holds.
void FillGoldenProject(CBkProject& project) {
    project.Description = "Documentos de Ana";
    project.uDetectChanges = 0x422;
    project.bScheduleEnable = false;
    project.bRemoveUnexisting = false;
    project.bStrongEncryption = true;
    project.PrjType = projects::BackupType::Differential;

    CBkScheduleItem onDate;
    onDate.Time = platform::Time::FromLocal(2001, 1, 1, 22, 15);
    onDate.Kind = projects::ScheduleKind::OnDate;
    onDate.Day = 24;
    onDate.Month = 12;
    onDate.Year = 2031;
    onDate.WaitKind = projects::ScheduleWait::ForProject;
    EXPECT_TRUE(onDate.SetWaitProject("Weekly docs"));
    onDate.BackupType = projects::ScheduleBackup::Full;
    onDate.Enabled = false;
    onDate.Id = 1765500001;
    onDate.RunAfterKind = projects::ScheduleRunAfter::Command;
    EXPECT_TRUE(onDate.SetRunAfterCommand("/usr/bin/true"));
    EXPECT_EQ(project.AddScheduleItem(onDate), 0);
    CBkScheduleItem weekly;
    weekly.Time = platform::Time::FromLocal(2001, 1, 1, 8, 30);
    weekly.Day = 31;
    weekly.Month = 7;
    weekly.Year = 2026;
    weekly.Id = 1765500000;
    EXPECT_EQ(project.AddScheduleItem(weekly), 1);

    project.Target.iTargetType = projects::TargetType::OtherFolder;
    project.Target.sFolder = "/mnt/backup/ana/";
    project.Target.drive = {"/media/ana/BACKUP", platform::DriveType::Removable, 16008609792, 1, 1, 0};
    project.bDrvDefaultProp = true;

    project.Actions.bOnErrorEMail = false;
    project.Actions.bOnWarningMsg = true;
    project.Actions.bOnCompleteEMail = true;
    project.Actions.sNotifyEMail = "ana@example.org";
    project.Actions.bRunBefore = true;
    project.Actions.sCmdBefore = "/usr/local/bin/mount-backup";
    project.Actions.bWaitAfter = false;

    CBkRootItem* docs = AddRoot(project, "/home/ana/Documents/", 1765400000);
    docs->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
    EXPECT_EQ(*docs->GetDefaultFolder().AddFileType(true, {"Temporary", "*.tmp", "", 38}), 0);
    AddFolder(*docs, "Photos/Raw/", 0x23, projects::IncludeMethod::FolderExcluded, true);
    CBkFolderItem* letters = AddFolder(*docs, "Letters/", 0x40A, projects::IncludeMethod::Matching, false);
    (void)letters->AddFileType(false, {"Text", "*.txt", "", 38});
    (void)letters->AddFileType(false, {"Word", "*.doc", "", 38});
    CBkRootItem* share = AddRoot(project, "/srv/share/", 1765400001);
    share->GetDefaultFolder().uDetectChanges = 0x223;
    share->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
}

// Stands where the project manager stands: the live configuration, the log and the error counter.
class TestOwner : public CBkProjectOwner {
public:
    explicit TestOwner(const std::string& iniPath) : config(iniPath) {}
    CZkBkConfig& GetConfiguration() override { return config; }
    CLogFile* GetBackupLog() override { return &log; }
    CZkErrorCounter* GetErrorCounter() override { return &errors; }

    CZkBkConfig config;
    CLogFile log;
    CZkErrorCounter errors;
};

constexpr platform::DriveType kRemovable = platform::DriveType::Removable;
constexpr platform::DriveType kCdRom = platform::DriveType::CdRom;

}  // namespace

TEST(CBkProjectName, FolderPathAndNameFromThePath) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/p/Projects/Daily/", "/p/Projects/Daily", "Daily"},
        {"/p/Projects/Daily", "/p/Projects/Daily", "Daily"},
        {"Daily", "Daily", "<NONE>"},
        {"/", "/", "<NONE>"},
    };
    for (const auto& c : cases) {
        CBkProject project(c.path);
        EXPECT_EQ(project.GetFolderPath(), c.folder) << c.path;
        EXPECT_EQ(project.GetName(), c.name) << c.path;
    }
}

TEST(CBkProjectName, NamesThatCannotBeFolderOrArchiveNamesAreRefused) {
    const struct {
        const char* name;
        const char* error;  // null: accepted
    } cases[] = {
        {"Daily", nullptr},
        {"Copia de Documentos (2)", nullptr},
        {"a.b.", nullptr},
        {"Año;1", nullptr},
        {"", "El proyecto necesita un nombre"},
        {"a/b", "El nombre de proyecto \"a/b\" no debe contener \"/\""},
        {".hidden", "El nombre de proyecto \".hidden\" no debe empezar por \".\""},
        {"..", "El nombre de proyecto \"..\" no debe empezar por \".\""},
        {"Copia #2", "El nombre de proyecto \"Copia #2\" no debe contener \"#\""},
        {"tab\there", "El nombre de proyecto \"tab\there\" no debe contener caracteres de control"},
        {"line\n", "El nombre de proyecto \"line\n\" no debe contener caracteres de control"},
        {"del\x7f", "El nombre de proyecto \"del\x7f\" no debe contener caracteres de control"},
    };
    for (const auto& c : cases) {
        const platform::Status checked = CBkProject::CheckName(c.name);
        EXPECT_EQ(checked.Ok(), c.error == nullptr) << c.name;
        EXPECT_EQ(checked.GetError().Text(), c.error ? c.error : "") << c.name;
    }
}

TEST_F(CBkProjectTest, SaveWritesTheGoldenFileAndAPrivatePasswordFile) {
    CBkProject project(m_dir / "Projects/Ana/");
    FillGoldenProject(project);
    ASSERT_TRUE(project.SetPassword("s3cret"));
    ASSERT_TRUE(project.Save()) << project.GetError().Text();

    EXPECT_EQ(m_dir.ReadFile("Projects/Ana/project.cfg"), ReadGolden());
    const std::string pwd = m_dir.ReadFile("Projects/Ana/Pwd.dat");
    EXPECT_EQ(pwd.size(), 12u);
    EXPECT_EQ(pwd.find_first_not_of("0123456789ABCDEF"), std::string::npos) << pwd;
    EXPECT_EQ(FileMode(m_dir / "Projects/Ana/Pwd.dat"), 0600u);
}

TEST_F(CBkProjectTest, LoadReadsTheGoldenFileAndSavesItBack) {
    const std::string folder = m_dir / "Ana";
    m_dir.WriteFile("Ana/project.cfg", ReadGolden());
    CBkProject project(folder);
    ASSERT_TRUE(project.Load());

    EXPECT_EQ(project.Description, "Documentos de Ana");
    EXPECT_EQ(project.uDetectChanges, 0x422u);
    EXPECT_FALSE(project.bScheduleEnable);
    EXPECT_EQ(project.PrjType, projects::BackupType::Differential);
    EXPECT_EQ(project.Target.iTargetType, projects::TargetType::OtherFolder);
    EXPECT_EQ(project.Target.sFolder, "/mnt/backup/ana/");
    EXPECT_EQ(project.Target.drive,
              (CDiskDrive{"/media/ana/BACKUP", platform::DriveType::Removable, 16008609792, 1, 1, 0}));
    EXPECT_TRUE(project.bDrvDefaultProp);
    EXPECT_EQ(project.Actions.sCmdBefore, "/usr/local/bin/mount-backup");
    EXPECT_TRUE(project.Actions.bWaitBefore);
    EXPECT_FALSE(project.Actions.bWaitAfter);

    ASSERT_EQ(project.GetSchedule().size(), 2u);
    EXPECT_EQ(project.GetSchedule()[0].GetWaitProject(), "Weekly docs");
    EXPECT_EQ(project.GetSchedule()[1].Id, 1765500000);
    EXPECT_EQ(project.GetSchedule()[1].Kind, projects::ScheduleKind::Weekly);

    ASSERT_EQ(project.GetRootCount(), 2);
    CBkRootItem* docs = project.FindRootById(1765400000);
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->GetOwner(), &project);
    EXPECT_EQ(docs->GetRootPath(), "/home/ana/Documents/");
    ASSERT_EQ(docs->GetFolderCount(), 2);
    EXPECT_EQ(docs->GetFolder(0)->IncludeList.GetSize(), 2);
    EXPECT_EQ(project.FindRootById(1765400001), project.GetRoot(1));
    EXPECT_EQ(project.FindRootById(7), nullptr);

    // Effective settings of an unlisted folder under Photos/Raw/ (flags from the project).
    CBkFolderItem effective(nullptr);
    EXPECT_FALSE(docs->InheritFromParents("Photos/Raw/2024/", effective));
    EXPECT_EQ(effective.iIncludeMethod, projects::IncludeMethod::FolderExcluded);
    EXPECT_EQ(effective.uDetectChanges, 0x422u);

    // A weekly entry takes this month and year on reading; everything else comes back unchanged.
    std::string expected = ReadGolden();
    const platform::LocalFields today = platform::Time::Now().Breakdown();
    const std::string weekly = "08:30;0;31;7;2026;";
    expected.replace(expected.find(weekly), weekly.size(),
                     "08:30;0;31;" + std::to_string(today.month) + ";" + std::to_string(today.year) + ";");
    ASSERT_TRUE(project.Save()) << project.GetError().Text();
    EXPECT_EQ(m_dir.ReadFile("Ana/project.cfg"), expected);
}

TEST_F(CBkProjectTest, MissingFileGivesTheReaderDefaultsAndAnEmptyPasswordFile) {
    std::filesystem::create_directories(m_dir / "New");
    CBkProject project(m_dir / "New");
    EXPECT_EQ(project.uDetectChanges, 0x222u);  // the constructor's values ...
    EXPECT_FALSE(project.Target.bSaveLocalCopy);
    EXPECT_FALSE(project.Actions.bOnCompleteMsg);
    EXPECT_TRUE(project.Actions.bWaitBefore);

    EXPECT_FALSE(project.Load());
    EXPECT_EQ(project.uDetectChanges, 23u);  // ... and the reader's
    EXPECT_TRUE(project.Target.bSaveLocalCopy);
    EXPECT_TRUE(project.Actions.bOnCompleteMsg);
    EXPECT_FALSE(project.Actions.bWaitBefore);
    EXPECT_FALSE(project.Actions.bWaitAfter);
    EXPECT_TRUE(project.bScheduleEnable);
    EXPECT_EQ(project.GetRootCount(), 0);
    EXPECT_TRUE(project.GetSchedule().empty());
    EXPECT_FALSE(project.HasPassword());
    EXPECT_EQ(m_dir.ReadFile("New/Pwd.dat"), "");
    EXPECT_EQ(FileMode(m_dir / "New/Pwd.dat"), 0600u);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "New/project.cfg"));
    // A project's folder that lost its file is a damaged project, named so; a folder not made yet
    // is a new project.
    EXPECT_EQ(project.SettingsRead().GetError().Text(), m_dir / "New" + ": falta project.cfg");
    EXPECT_TRUE(project.SettingsFileUnread());

    CBkProject nowhere(m_dir / "Missing");
    EXPECT_FALSE(nowhere.Load());
    EXPECT_TRUE(nowhere.SettingsRead());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Missing"));
}

// A link put at project.cfg after the project was read is not written through, nor replaced by a
// file: the save is refused naming the link, and the link and the file it leads to stay as they
// were.
TEST_F(CBkProjectTest, ASaveIsRefusedWhereALinkStandsAtTheFile) {
    m_dir.WriteFile("Ana/project.cfg", ReadGolden());
    CBkProject project(m_dir / "Ana");
    ASSERT_TRUE(project.Load());
    const std::string ledTo = m_dir.WriteFile("Elsewhere/project.cfg", "[Main]\r\nFoldersCount=0\r\n");
    std::filesystem::remove(m_dir / "Ana/project.cfg");
    std::filesystem::create_symlink(ledTo, m_dir / "Ana/project.cfg");
    project.Description = "changed";
    EXPECT_FALSE(project.Save());
    EXPECT_EQ(project.GetError().Text(), m_dir / "Ana/project.cfg" +
                                             ": es un enlace, y QuentoBackup no lee ni escribe sus propios archivos a "
                                             "través de un enlace");
    EXPECT_EQ(std::filesystem::read_symlink(m_dir / "Ana/project.cfg"), ledTo);
    EXPECT_EQ(m_dir.ReadFile("Elsewhere/project.cfg"), "[Main]\r\nFoldersCount=0\r\n");
}

// Every setting of the project and its actions, each away from the reader's default (so that only
// what was written can bring it back), survives a save and a load, and a copy.
TEST_F(CBkProjectTest, EverySettingSurvivesASaveALoadAndACopy) {
    CBkProject project(m_dir / "Every");
    CBkProjectSettings& s = project;
    s.Description = "Every setting";
    s.PrjType = projects::BackupType::Differential;
    s.bScheduleEnable = false;
    s.Target.iTargetType = projects::TargetType::BackupFolder;
    s.Target.bSaveLocalCopy = false;
    s.Target.drive = {"/media/ana/STICK", platform::DriveType::Remote, 123456789012, 0, 1, 0};  // kept as stored
    s.Target.sFolder = "/mnt/nas/every/";
    s.bDrvDefaultProp = true;
    s.uDetectChanges = 0x46A;
    s.bRemoveUnexisting = false;
    s.bEnableLocked = false;
    s.bStrongEncryption = true;
    s.Actions = {.bOnErrorMsg = false,
                 .bOnErrorEMail = false,
                 .bOnWarningMsg = true,
                 .bOnWarningEMail = true,
                 .bOnCompleteMsg = false,
                 .bOnCompleteEMail = true,
                 .sNotifyEMail = "ana@example.org",
                 .bRunBefore = true,
                 .sCmdBefore = "/usr/bin/before",
                 .bWaitBefore = true,
                 .bRunAfter = true,
                 .sCmdAfter = "/usr/bin/after",
                 .bWaitAfter = true,
                 .bShutDown = true};
    ASSERT_TRUE(project.Save()) << project.GetError().Text();

    CBkProject back(m_dir / "Every");
    ASSERT_TRUE(back.Load()) << back.GetError().Text();
    EXPECT_TRUE(static_cast<const CBkProjectSettings&>(back) == s);
    EXPECT_EQ(back.Target.drive, s.Target.drive);
    EXPECT_EQ(back.Actions.sCmdAfter, "/usr/bin/after");
    const CBkProject copy(back);
    EXPECT_TRUE(static_cast<const CBkProjectSettings&>(copy) == s);
}

TEST_F(CBkProjectTest, AProjectFileThatCannotBeReadIsNotTakenForAnEmptyProject) {
    // Loading it as defaults would show a project without roots, and its next save would replace
    // the user's file by that.
    const struct {
        const char* name;
        const char* file;  // nullptr: project.cfg is a folder, which cannot be read
    } cases[] = {
        {"Unreadable", nullptr},
        {"BadFormat", "Description=x\r\n[Main]\r\nFoldersCount=1\r\n[Folder_0]\r\nRootPath=/data/\r\n"},
    };
    for (const auto& c : cases) {
        if (c.file)
            m_dir.WriteFile(std::string(c.name) + "/project.cfg", c.file);
        else
            std::filesystem::create_directories(m_dir / (std::string(c.name) + "/project.cfg"));
    }
    // Neither may block the load nor fill the memory.
    std::filesystem::create_directories(m_dir / "Fifo");
    ASSERT_EQ(mkfifo((m_dir / "Fifo/project.cfg").c_str(), 0600), 0);
    std::filesystem::create_directories(m_dir / "Zero");
    std::filesystem::create_symlink("/dev/zero", m_dir / "Zero/project.cfg");
    for (const std::string name : {"Unreadable", "BadFormat", "Fifo", "Zero"}) {
        CBkProject project(m_dir / name);
        EXPECT_FALSE(project.Load()) << name;
        EXPECT_NE(project.GetError().Text().find("project.cfg"), std::string::npos) << name << ": " << project.GetError().Text();
    }
}

TEST_F(CBkProjectTest, ReadingClampsTypesDedupesScheduleIdsAndSkipsBadRoots) {
    const auto before = static_cast<int32_t>(platform::Time::Now().Seconds());
    m_dir.WriteFile("P/project.cfg",
                    "[Main]\r\nPrjType=5\r\nFoldersCount=3\r\n"
                    "[Schedule]\r\nCount=5\r\nItem0=10:00;0;1;1;2000;0;;0;1;77;;\r\nItem1=10:00;0;1;1;2000;0;;0;1;77;;\r\n"
                    "Item2=10:00;0;1;1;2000;0;;0;1;77;;\r\nItem3=10:00;0;1;1;2000;0;;0;1;78;;\r\nItem4=10:00;0;1;1;2000;0;;0;1;;;\r\n"
                    "[Folder_0]\r\nID=5\r\n[Folder_1]\r\nRootPath=/data/\r\n[Folder_2]\r\nRootPath=/srv/\r\nID=12\r\n");
    CBkProject project(m_dir / "P");
    ASSERT_TRUE(project.Load());
    EXPECT_EQ(project.PrjType, projects::BackupType::Incremental);

    std::vector<int32_t> ids;
    for (const auto& item : project.GetSchedule())
        ids.push_back(item.Id);
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.begin() + 4), (std::vector<int32_t>{77, 78, 79, 80}));
    EXPECT_GE(ids[4], before);

    ASSERT_EQ(project.GetRootCount(), 2);
    EXPECT_EQ(project.GetRoot(0)->GetRootPath(), "/data/");
    EXPECT_GE(project.GetRoot(0)->GetId(), before);  // a root without an id gets one
    EXPECT_EQ(project.GetRoot(1)->GetId(), 12);

    ASSERT_TRUE(project.Save());
    const std::string saved = m_dir.ReadFile("P/project.cfg");
    EXPECT_NE(saved.find("FoldersCount=2\r\n"), std::string::npos);
    EXPECT_NE(saved.find("[Folder_0]\r\nRootPath=/data/\r\n"), std::string::npos);
    EXPECT_NE(saved.find("[Folder_1]\r\nRootPath=/srv/\r\nID=12\r\n"), std::string::npos);
    EXPECT_EQ(saved.find("[Folder_2]"), std::string::npos);

    for (const char* type : {"-1", "2", "1"}) {
        m_dir.WriteFile("Q/project.cfg", std::string("[Main]\r\nPrjType=") + type + "\r\n");
        CBkProject other(m_dir / "Q");
        other.Load();
        EXPECT_EQ(other.PrjType,
                  std::string(type) == "1" ? projects::BackupType::Differential : projects::BackupType::Incremental)
            << type;
    }
}

TEST_F(CBkProjectTest, ScheduleEntriesGetIdsNoOtherEntryHas) {
    CBkProject project(m_dir / "P");
    const auto now = static_cast<int32_t>(platform::Time::Now().Seconds());
    CBkScheduleItem item;
    item.Id = now;
    EXPECT_EQ(project.AddScheduleItem(item), 0);
    item.Id = 0;
    EXPECT_EQ(project.AddScheduleItem(item), 1);
    item.Id = now;
    EXPECT_EQ(project.AddScheduleItem(item), 2);
    const auto& schedule = project.GetSchedule();
    EXPECT_GT(schedule[1].Id, now);
    EXPECT_NE(schedule[2].Id, schedule[0].Id);
    EXPECT_NE(schedule[2].Id, schedule[1].Id);
    EXPECT_GT(schedule[2].Id, now);
}

TEST_F(CBkProjectTest, ScheduleIdsAtTheTopOfTheRangeWrapInsteadOfOverflowing) {
    CBkProject project(m_dir / "P");
    CBkScheduleItem item;
    item.Id = INT32_MAX;
    EXPECT_EQ(project.AddScheduleItem(item), 0);
    EXPECT_EQ(project.AddScheduleItem(item), 1);
    EXPECT_EQ(project.GetSchedule()[0].Id, INT32_MAX);
    EXPECT_EQ(project.GetSchedule()[1].Id, INT32_MIN);
}

TEST_F(CBkProjectTest, PasswordFileIsCreatedReadAndDeleted) {
    const std::string folder = m_dir / "P";
    CBkProject project(folder);
    const std::string longPassword(300, 'k');  // longer than the 127 characters an old reader kept
    for (const std::string& password : {std::string("s3cret"), std::string("contraseña ñ"), longPassword}) {
        ASSERT_TRUE(project.SetPassword(password));
        ASSERT_TRUE(project.Save()) << project.GetError().Text();
        EXPECT_EQ(FileMode(folder + "/Pwd.dat"), 0600u);
        CBkProject reread(folder);
        ASSERT_TRUE(reread.Load());
        EXPECT_TRUE(reread.HasPassword());
        EXPECT_EQ(reread.GetPassword(), password);
    }

    ASSERT_TRUE(project.SetPassword(""));
    EXPECT_FALSE(project.HasPassword());
    ASSERT_TRUE(project.Save());
    EXPECT_FALSE(std::filesystem::exists(folder + "/Pwd.dat"));
    CBkProject reread(folder);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetPassword(), "");
    EXPECT_TRUE(std::filesystem::exists(folder + "/Pwd.dat"));
    EXPECT_TRUE(reread.Save());  // an empty Pwd.dat and no password: deleted again
    EXPECT_FALSE(std::filesystem::exists(folder + "/Pwd.dat"));
}

TEST_F(CBkProjectTest, APasswordFileThatCannotBeReadIsNotDeletedBySave) {
    // The project reads an empty password then; saving must not take that for "no password" and
    // delete the user's file. Unreadable for root too: a link that leads nowhere but to itself.
    // Not a file at all: a dangling link must not have its target made, nor a FIFO block the load.
    std::filesystem::create_directories(m_dir / "elsewhere");
    const std::string target = m_dir / "elsewhere/secret";
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> cases = {
        {"self link", [](const std::string& p) { std::filesystem::create_symlink("Pwd.dat", p); }},
        {"dangling link", [&](const std::string& p) { std::filesystem::create_symlink(target, p); }},
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& [name, make] : cases) {
        const std::string folder = m_dir / name;
        std::filesystem::create_directories(folder);
        make(folder + "/Pwd.dat");
        CBkProject project(folder);
        EXPECT_FALSE(project.Load()) << name;
        EXPECT_FALSE(project.HasPassword()) << name;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target))) << name;
        project.Description = "changed";
        ASSERT_TRUE(project.Save()) << name << ": " << project.GetError().Text();
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder + "/Pwd.dat"))) << name;

        // Removing the password on purpose still deletes the file.
        ASSERT_TRUE(project.SetPassword(""));
        ASSERT_TRUE(project.Save()) << name << ": " << project.GetError().Text();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder + "/Pwd.dat"))) << name;
    }
}

// A link at Pwd.dat that leads to a password file (kept elsewhere, as a person keeps her settings
// linked in from one place) is the program's own file reached through a link, as one at
// project.cfg is: a new password is refused naming the link, and the link and the file it leads to
// keep what they held.
TEST_F(CBkProjectTest, ANewPasswordIsRefusedWhereALinkStandsAtThePasswordFile) {
    CBkProject first(m_dir / "Ana");
    ASSERT_TRUE(first.SetPassword("old secret"));
    ASSERT_TRUE(first.Save()) << first.GetError().Text();
    const std::string ledTo = m_dir / "Elsewhere/Pwd.dat";
    std::filesystem::create_directories(m_dir / "Elsewhere");
    std::filesystem::rename(m_dir / "Ana/Pwd.dat", ledTo);
    const std::string before = m_dir.ReadFile("Elsewhere/Pwd.dat");
    std::filesystem::create_symlink(ledTo, m_dir / "Ana/Pwd.dat");

    CBkProject project(m_dir / "Ana");
    (void)project.Load();
    ASSERT_TRUE(project.SetPassword("new secret"));
    EXPECT_FALSE(project.Save());
    EXPECT_EQ(project.GetError().Text(), m_dir / "Ana/Pwd.dat" +
                                             ": es un enlace, y QuentoBackup no lee ni escribe sus propios archivos a "
                                             "través de un enlace");
    ASSERT_TRUE(std::filesystem::is_symlink(m_dir / "Ana/Pwd.dat"));
    EXPECT_EQ(std::filesystem::read_symlink(m_dir / "Ana/Pwd.dat"), ledTo);
    EXPECT_EQ(m_dir.ReadFile("Elsewhere/Pwd.dat"), before);
}

// A run must never take a damaged or lost password for "no password" nor for another one.
TEST_F(CBkProjectTest, APasswordThatCannotBeReadExactlyIsAFailureNeverAnotherPassword) {
    const std::vector<uint8_t> otherKey(ScrambleKey::DefaultTable().rbegin(), ScrambleKey::DefaultTable().rend());
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> damages = {
        {"empty", [](const std::string& p) { std::ofstream(p, std::ios::trunc); }},
        {"deleted", [](const std::string& p) { std::filesystem::remove(p); }},
        {"folder",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
        {"not hexadecimal", [](const std::string& p) { std::ofstream(p, std::ios::app) << "ZZ"; }},
        {"odd length", [](const std::string& p) { std::ofstream(p, std::ios::app) << "A"; }},
        {"another key", [&](const std::string&) { ScrambleKey::SetCurrent(otherKey); }},
    };
    for (const auto& [name, damage] : damages) {
        ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
        const std::string folder = m_dir / name;
        CBkProject project(folder);
        ASSERT_TRUE(project.SetPassword("s3cret"));
        ASSERT_TRUE(project.Save()) << project.GetError().Text();
        CBkProject intact(folder);
        ASSERT_TRUE(intact.Load());
        ASSERT_TRUE(intact.ReadPassword()) << intact.ReadPassword().GetError().Text();
        EXPECT_EQ(intact.ReadPassword()->View(), "s3cret");

        damage(folder + "/Pwd.dat");
        CBkProject damaged(folder);
        damaged.Load();
        const platform::Result<platform::zip::ZipPassword> read = damaged.ReadPassword();
        EXPECT_FALSE(read.Ok()) << name << ": read as \"" << (read ? read->View() : "") << "\"";
        EXPECT_NE(read.GetError().Text().find("Pwd.dat"), std::string::npos) << name << ": " << read.GetError().Text();
        // Saving the project (an edit of something else) keeps the password's state for the next run.
        damaged.Description = "edited";
        ASSERT_TRUE(damaged.Save()) << name << ": " << damaged.GetError().Text();
        CBkProject reread(folder);
        reread.Load();
        EXPECT_FALSE(reread.ReadPassword().Ok()) << name;
    }

    // No password at all, or one removed on purpose, reads as none.
    ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
    CBkProject removed(m_dir / "removed");
    ASSERT_TRUE(removed.SetPassword("s3cret"));
    ASSERT_TRUE(removed.Save());
    ASSERT_TRUE(removed.SetPassword(""));
    ASSERT_TRUE(removed.Save());
    CBkProject reread(m_dir / "removed");
    ASSERT_TRUE(reread.Load());
    ASSERT_TRUE(reread.ReadPassword());
    EXPECT_EQ(reread.ReadPassword()->View(), "");
}

TEST_F(CBkProjectTest, PasswordIsNeverDroppedForWantOfAScrambleKey) {
    CBkProject project(m_dir / "P");
    ASSERT_TRUE(project.SetPassword("s3cret"));
    ScrambleKey::SetCurrent({});
    EXPECT_FALSE(project.SetPassword("other"));
    EXPECT_TRUE(project.HasPassword());      // the stored password stays
    EXPECT_EQ(project.GetPassword(), "");    // but cannot be read without the key
    EXPECT_TRUE(project.SetPassword(""));    // removing it needs no key
    EXPECT_FALSE(project.HasPassword());
}

// A save that fails for the system's reason reads in Spanish where the windows show it ("No se
// pudo guardar el proyecto:\n" and the failure's Spanish text): what could not be done on which
// folder and why, no English words of the program or of the system beside the folder's path,
// whichever folder of its path could not be made.
TEST_F(CBkProjectTest, ASaveThatCannotMakeItsFolderIsToldInSpanish) {
    m_dir.WriteFile("file", "x");
    const struct {
        std::string folder;
        const char* reason;  // the system's, in Spanish
    } cases[] = {
        {m_dir / "file/P", "una parte de la ruta no es una carpeta"},
        {m_dir / (std::string(256, 'a') + "/P"), "el nombre es demasiado largo"},
    };
    for (const auto& c : cases) {
        CBkProject project(c.folder);
        ASSERT_FALSE(project.Save()) << c.folder;
        std::string text = common::SpanishErrorText(project.GetError());
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        const size_t at = text.find(c.folder);
        ASSERT_NE(at, std::string::npos) << text;
        text.erase(at, c.folder.size());  // the path's names are not words
        EXPECT_EQ(testsupport::EnglishWordsIn(text), std::set<std::string>{}) << text;
    }
}

TEST_F(CBkProjectTest, SaveReportsWhatItCouldNotWrite) {
    m_dir.WriteFile("file", "x");
    CBkProject underFile(m_dir / "file/P");
    EXPECT_FALSE(underFile.Save());
    EXPECT_NE(underFile.GetError().Text().find("Cannot create the project folder"), std::string::npos)
        << underFile.GetError().Text();

    CBkProject hidden(m_dir / ".P");
    EXPECT_FALSE(hidden.Save());
    EXPECT_EQ(hidden.GetError().Text(), "El nombre de proyecto \".P\" no debe empezar por \".\"");
    EXPECT_FALSE(std::filesystem::exists(m_dir / ".P"));

    // A folder where a file belongs cannot be replaced: project.cfg ...
    m_dir.WriteFile("C/project.cfg/keep", "");
    CBkProject blockedConfig(m_dir / "C");
    EXPECT_FALSE(blockedConfig.Save());
    EXPECT_NE(blockedConfig.GetError().Text(), "");

    // ... and Pwd.dat, whether it is to be written or deleted.
    m_dir.WriteFile("D/Pwd.dat/keep", "");
    CBkProject blockedPassword(m_dir / "D");
    ASSERT_TRUE(blockedPassword.SetPassword("s3cret"));
    EXPECT_FALSE(blockedPassword.Save());
    EXPECT_NE(blockedPassword.GetError().Text(), "");
    ASSERT_TRUE(blockedPassword.SetPassword(""));
    EXPECT_FALSE(blockedPassword.Save());
    EXPECT_NE(blockedPassword.GetError().Text().find("Pwd.dat"), std::string::npos) << blockedPassword.GetError().Text();
}

// A save that made the project's folder and then could not write its file (here: the file-size
// limit of the process, as a full disk would) takes back that folder and nothing else: the
// folders made above it and a folder that was there before stay.
TEST_F(CBkProjectTest, AFailedSaveTakesBackOnlyTheFolderItMade) {
    m_dir.WriteFile("Projects/Other/project.cfg", "[Main]\r\n");
    std::filesystem::create_directory(m_dir / "Before");
    const struct {
        const char* name;
        std::string folder;
        bool stays;
        std::vector<std::string> alsoThere;
    } cases[] = {
        {"NewInProjects", "Projects/Nuevo", false, {"Projects", "Projects/Other/project.cfg"}},
        {"NewUnderNewFolders", "Home/Projects/Nuevo", false, {"Home/Projects"}},
        {"ThereBefore", "Before", true, {}},
    };
    for (const auto& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16, 16};
            setrlimit(RLIMIT_FSIZE, &limit);
            CBkProject project(m_dir / c.folder);
            _exit(!project.Save() && project.GetError().IsSet() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.name << ": the save did not fail";
        EXPECT_EQ(std::filesystem::exists(m_dir / c.folder), c.stays) << c.name;
        if (c.stays) {
            EXPECT_TRUE(std::filesystem::is_empty(m_dir / c.folder)) << c.name;
        }
        for (const std::string& there : c.alsoThere)
            EXPECT_TRUE(std::filesystem::exists(m_dir / there)) << c.name << ": " << there;
    }
}

TEST_F(CBkProjectTest, TextsWithLineBreaksAreRefusedBeforeAnythingIsWritten) {
    // Written as they are, the rest of such a text would read back as keys of its own: here a
    // FoldersCount=0 ahead of the real one, which would drop every root at the next load.
    const std::string injected = "Docs\r\nFoldersCount=0";
    const std::function<void(CBkProject&)> spoilers[] = {
        [&](CBkProject& p) { p.Description = injected; },
        [&](CBkProject& p) { p.Actions.sCmdAfter = "a\nb"; },
        [&](CBkProject& p) { p.Target.sFolder = "/mnt/a\r"; },
        [&](CBkProject& p) { p.GetRoot(0)->GetFolder(1)->RelativePath = "Photos/\n[Folder_9]/"; },
        [&](CBkProject& p) { p.GetRoot(0)->GetDefaultFolder().ExcludeList[0].description = "x\ny"; },
    };
    for (size_t i = 0; i < std::size(spoilers); ++i) {
        CBkProject project(m_dir / "Projects/Ana");
        FillGoldenProject(project);
        ASSERT_TRUE(project.SetPassword("s3cret"));  // as the golden file has one
        ASSERT_TRUE(project.Save()) << project.GetError().Text();
        spoilers[i](project);
        EXPECT_FALSE(project.Save()) << i;
        EXPECT_NE(project.GetError().Text().find("no debe contener saltos de línea"), std::string::npos)
            << i << ": " << project.GetError().Text();
        EXPECT_EQ(m_dir.ReadFile("Projects/Ana/project.cfg"), ReadGolden()) << i;
    }
}

TEST_F(CBkProjectTest, ACopyIsIndependentOfItsSource) {
    CBkProject source(m_dir / "Projects/Ana");
    FillGoldenProject(source);
    ASSERT_TRUE(source.SetPassword("s3cret"));

    CBkProject copy(source);
    EXPECT_EQ(copy.GetName(), "Ana");
    EXPECT_EQ(copy.GetPassword(), "s3cret");
    ASSERT_EQ(copy.GetRootCount(), 2);
    CBkRootItem* root = copy.GetRoot(0);
    EXPECT_NE(root, source.GetRoot(0));
    EXPECT_EQ(root->GetOwner(), &copy);
    EXPECT_EQ(root->GetFolder(0)->GetOwner(), root);

    // Changes to the copy stay in the copy ...
    copy.uDetectChanges = 0x162;
    root->GetFolder(0)->IncludeList[0].mask = "*.odt";
    root->RemoveAllFolders();
    copy.GetSchedule()[0].Day = 1;
    copy.Actions.sCmdBefore.clear();
    copy.RemoveAllRoots();
    ASSERT_TRUE(copy.SetPassword("other"));
    EXPECT_EQ(source.GetRootCount(), 2);
    EXPECT_EQ(source.GetRoot(0)->GetFolderCount(), 2);
    EXPECT_EQ(source.GetRoot(0)->GetFolder(0)->IncludeList[0].mask, "*.doc");
    EXPECT_EQ(source.GetSchedule()[0].Day, 24);
    EXPECT_EQ(source.Actions.sCmdBefore, "/usr/local/bin/mount-backup");
    EXPECT_EQ(source.GetPassword(), "s3cret");

    // ... and the copy's roots inherit from the copy.
    CBkProject second(m_dir / "Other");
    second = source;
    second.uDetectChanges = 0x162;
    CBkFolderItem effective(nullptr);
    second.GetRoot(0)->InheritFromParents("Photos/Raw/", effective);
    EXPECT_EQ(effective.uDetectChanges, 0x162u);
    source.GetRoot(0)->InheritFromParents("Photos/Raw/", effective);
    EXPECT_EQ(effective.uDetectChanges, 0x422u);

    // Saving the copy writes the same file as the source would.
    ASSERT_TRUE(CBkProject(source).Save());
    EXPECT_EQ(m_dir.ReadFile("Projects/Ana/project.cfg"), ReadGolden());
}

TEST_F(CBkProjectTest, TheOwnersConfigurationIsCopiedAndChoosesTheTargetDrive) {
    TestOwner owner(m_dir / "QuentoBackup.ini");
    owner.config.BackupFolder = m_dir / "Backup/";
    owner.config.DiskDrives = {{"/media/ana/STICK", kRemovable, 8000000000, 1, 0, 1},
                               {"/dev/sr0", kCdRom, 681574400, 0, 0, 0}};
    CBkProject project(m_dir / "Projects/Daily", &owner);
    EXPECT_EQ(project.GetOwner(), &owner);
    EXPECT_EQ(project.GetLogFile(), &owner.log);
    EXPECT_EQ(project.GetErrorCounter(), &owner.errors);
    EXPECT_EQ(project.Target.drive.Drive, "/dev/sr0");  // the first CD/DVD drive that is not disabled
    EXPECT_EQ(project.Target.drive.Disabled, 0);

    // The copy is private: a later change of the live configuration does not reach the project.
    owner.config.BackupFolder = "/elsewhere/";
    EXPECT_EQ(project.GetConfig().BackupFolder, m_dir / "Backup/");
    project.Target.iTargetType = projects::TargetType::BackupFolder;
    EXPECT_EQ(project.GetTargetPath(), m_dir / "Backup/Daily/");

    CBkProject copy(project);
    EXPECT_NE(&copy.GetConfig(), &project.GetConfig());
    EXPECT_EQ(copy.GetConfig().BackupFolder, m_dir / "Backup/");
    EXPECT_EQ(copy.GetOwner(), &owner);
    EXPECT_EQ(copy.GetLogFile(), &owner.log);

    // A project.cfg that names no drive lets the configuration choose again.
    owner.config.DiskDrives[0].Disabled = 0;
    owner.config.DiskDrives[1].Disabled = 1;
    m_dir.WriteFile("Projects/Weekly/project.cfg", "[Main]\r\nFoldersCount=0\r\n[Drive]\r\nDrvLetter=\r\niDrvType=2\r\n");
    CBkProject weekly(m_dir / "Projects/Weekly", &owner);
    ASSERT_TRUE(weekly.Load());
    EXPECT_EQ(weekly.Target.drive, (CDiskDrive{"/media/ana/STICK", kRemovable, 8000000000, 1, 0, 0}));
}

TEST_F(CBkProjectTest, AStoredDriveIsRefreshedUnlessItsDetectionIsOff) {
    for (const char* permanent : {"0", "1"}) {
        m_dir.WriteFile("P/project.cfg", std::string("[Main]\r\nFoldersCount=0\r\n[Drive]\r\nDrvLetter=/nonexistent/qb-test-mount\r\n"
                                                     "iDrvType=2\r\nnSize=999\r\nbDirectWrite=0\r\nbPermanent=") +
                                             permanent + "\r\n");
        CBkProject project(m_dir / "P");
        ASSERT_TRUE(project.Load());
        const CDiskDrive& drive = project.Target.drive;
        EXPECT_EQ(drive.Drive, "/nonexistent/qb-test-mount");
        EXPECT_EQ(drive.DirectWrite, 0);
        EXPECT_EQ(drive.Disabled, 0);
        if (std::string(permanent) == "0") {  // not mounted now: type and size unknown
            EXPECT_EQ(drive.DriveType, platform::DriveType::Unknown);
            EXPECT_EQ(drive.Size, 0);
        } else {
            EXPECT_EQ(drive.DriveType, kRemovable);
            EXPECT_EQ(drive.Size, 999);
        }
    }
}

TEST_F(CBkProjectTest, TargetPathByTargetType) {
    TestOwner owner(m_dir / "QuentoBackup.ini");
    owner.config.BackupFolder = "/srv/qb/Backup";
    CBkProject project("/home/ana/.local/share/QuentoBackup/Projects/Daily", &owner);
    project.Target.drive.Drive = "/media/ana/BACKUP";
    project.Target.sFolder = "/mnt/nas/ana";
    const struct {
        projects::TargetType type;
        const char* path;
    } cases[] = {
        {projects::TargetType::RemovableDrive, "/media/ana/BACKUP/"},
        {projects::TargetType::BackupFolder, "/srv/qb/Backup/Daily/"},
        {projects::TargetType::OtherFolder, "/mnt/nas/ana"},  // as stored
        {static_cast<projects::TargetType>(7), "/srv/qb/Backup/Daily/"},
    };
    for (const auto& c : cases) {
        project.Target.iTargetType = c.type;
        EXPECT_EQ(project.GetTargetPath(), c.path) << static_cast<int>(c.type);
    }

    // A drive that names no place (a damaged item reads as "?") gives no target, never a folder
    // relative to wherever the program happens to run.
    project.Target.iTargetType = projects::TargetType::RemovableDrive;
    for (const char* drive : {"?", "backup", ""}) {
        project.Target.drive.Drive = drive;
        EXPECT_EQ(project.GetTargetPath(), "") << drive;
    }
}

// Each schedule item takes a line of its own, so a count beyond the section's lines is damage: the
// load reports it and creates no more items than there are lines.
TEST_F(CBkProjectTest, ACountBeyondItsLinesIsReportedAndCreatesNoEmptyItems) {
    const struct {
        const char* name;
        const char* file;
        const char* reason;
    } cases[] = {
        {"Bare", "[Schedule]\r\nCount=65536\r\n", "la clave Count de la sección [Schedule] es 65536 pero falta la clave Item0"},
        {"Huge",
         "[Main]\r\nFoldersCount=2147483647\r\n[Schedule]\r\nCount=2147483647\r\n"
         "Item1=10:00;0;1;1;2000;0;;0;1;77;;\r\nItem2=10:00;0;1;1;2000;0;;0;1;77;;\r\n",
         "la clave Count de la sección [Schedule] está fuera de su rango"},
        {"Negative", "[Schedule]\r\nCount=-4\r\nItem0=10:00;0;1;1;2000;0;;0;1;77;;\r\n", "la clave Count de la sección [Schedule] está fuera de su rango"},
    };
    for (const auto& c : cases) {
        m_dir.WriteFile(std::string(c.name) + "/project.cfg", c.file);
        CBkProject project(m_dir / c.name);
        EXPECT_FALSE(project.Load()) << c.name;
        EXPECT_NE(project.GetError().Text().find(c.reason), std::string::npos) << c.name << ": " << project.GetError().Text();
        EXPECT_NE(project.GetError().Text().find("project.cfg"), std::string::npos) << c.name;
        EXPECT_LE(project.GetSchedule().size(), 3u) << c.name;
        EXPECT_EQ(project.GetRootCount(), 0) << c.name;
    }
}

// A file-type list stores one line per item, so a count beyond its items is damage too: the load
// reports it and the list keeps only the items that are there.
TEST_F(CBkProjectTest, AFileTypeCountBeyondItsItemsIsReported) {
    const std::string root = "[Main]\r\nFoldersCount=1\r\n[Folder_0]\r\nRootPath=/data/\r\n";
    const struct {
        const char* name;
        std::string file;
        const char* reason;
        int includeTypes;
    } cases[] = {
        {"Above", root + "FileTypesList_Size=3\r\nFType_0=Word;*.doc;;38\r\n",
         "la clave FileTypesList_Size de la sección [Folder_0] es 3 pero falta la clave FType_1", 1},
        {"Huge", root + "FileTypesList_Size=2147483647\r\nFType_0=Word;*.doc;;38\r\n",
         "la clave FileTypesList_Size de la sección [Folder_0] está fuera de su rango", 0},
        {"Negative", root + "FileTypesList_Size=-2\r\nFType_0=Word;*.doc;;38\r\n", "la clave FileTypesList_Size de la sección [Folder_0] está fuera de su rango", 0},
        {"InAnEntry",
         root + "FoldersCount=1\r\n[Folder_0_0]\r\nRelativePath=A/\r\nExcFileTypesList_Size=2\r\n",
         "la clave ExcFileTypesList_Size de la sección [Folder_0_0] es 2 pero falta la clave ExcFType_0", 0},
    };
    for (const auto& c : cases) {
        m_dir.WriteFile(std::string(c.name) + "/project.cfg", c.file);
        CBkProject project(m_dir / c.name);
        EXPECT_FALSE(project.Load()) << c.name;
        EXPECT_NE(project.GetError().Text().find(c.reason), std::string::npos) << c.name << ": " << project.GetError().Text();
        EXPECT_NE(project.GetError().Text().find("project.cfg"), std::string::npos) << c.name;
        ASSERT_EQ(project.GetRootCount(), 1) << c.name;
        EXPECT_EQ(project.GetRoot(0)->GetDefaultFolder().IncludeList.GetSize(), c.includeTypes) << c.name;
    }
}

// Every folder and root section this program writes holds each of its keys: a key missing from one
// (its name or its "=" damaged) is read as damage naming the key and its section, never as its
// default (no file type for the folder: a run that takes nothing). The load itself still shows the
// project; the run refuses it (SettingsRead).
TEST_F(CBkProjectTest, AKeyMissingFromAFolderOrRootSectionIsDamageNamingIt) {
    const std::string golden = ReadGolden();
    const struct {
        const char* section;
        const char* line;  // the section's line whose key goes missing
    } cases[] = {
        {"Folder_0", "iIncludeMethod=1"},          {"Folder_0", "uDetectChanges=35"},
        {"Folder_0", "bRecursive=1"},              {"Folder_0", "RelativePath="},
        {"Folder_0", "FileTypesList_Size=0"},      {"Folder_0_1", "bRecursive=1"},
        {"Folder_0", "ExcFileTypesList_Size=1"},   {"Folder_0", "RootPath=/home/ana/Documents/"},
        {"Folder_0", "ID=1765400000"},             {"Folder_0", "FoldersCount=2"},
        {"Folder_0_0", "iIncludeMethod=0"},        {"Folder_0_1", "RelativePath=Photos/Raw/"},
        {"Folder_0_1", "ExcFileTypesList_Size=0"},
    };
    for (const auto& c : cases) {
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find('='));
        SCOPED_TRACE(std::string(c.section) + " " + key);
        std::string text = golden;
        const size_t section = text.find(std::string("[") + c.section + "]\r\n");
        ASSERT_NE(section, std::string::npos);
        const size_t at = text.find("\r\n" + std::string(c.line) + "\r\n", section);
        ASSERT_NE(at, std::string::npos);
        text.replace(at + 2, key.size(), key + "x");  // the name changed: another key
        m_dir.WriteFile("Ana/project.cfg", text);
        CBkProject project(m_dir / "Ana");
        project.Load();
        const platform::Status read = project.SettingsRead();
        ASSERT_FALSE(read);
        EXPECT_NE(read.GetError().Text().find("la clave " + key + " de la sección [" + c.section + "] falta"),
                  std::string::npos)
            << read.GetError().Text();
        EXPECT_NE(read.GetError().Text().find("/Ana/project.cfg: "), std::string::npos) << read.GetError().Text();
    }
    // An empty number is no number either, in such a section.
    std::string text = golden;
    text.replace(text.find("iIncludeMethod=1"), 16, "iIncludeMethod=");
    m_dir.WriteFile("Ana/project.cfg", text);
    CBkProject project(m_dir / "Ana");
    project.Load();
    EXPECT_NE(project.SettingsRead().GetError().Text().find("la clave iIncludeMethod de la sección [Folder_0] está vacía"),
              std::string::npos)
        << project.SettingsRead().GetError().Text();
}

// One strict reading: a count that is no number, a count beyond or short of its sections or lines,
// a file cut before any section, a Level that disagrees with its path are damage naming the file,
// the section and the key in Spanish, as a missing key is. Load says false where the file's shape is
// damaged, and SettingsRead, which every route refuses by, tells each. Reading writes nothing. A
// byte-order mark before [Main] is read as one: that file reads as the golden one.
TEST_F(CBkProjectTest, EveryDamagedFileIsToldNamingItsKey) {
    CBkProject golden(m_dir / "Golden");
    m_dir.WriteFile("Golden/project.cfg", testsupport::GoldenProjectFile("Main", "PwdKeyCheck"));
    ASSERT_TRUE(golden.Load());
    for (const testsupport::DamagedProjectCase& c : testsupport::DamagedProjectFiles()) {
        SCOPED_TRACE(c.name);
        const std::string file = m_dir.WriteFile(c.name + "/project.cfg", c.text);
        CBkProject project(m_dir / c.name);
        const bool loaded = project.Load();
        const platform::Status read = project.SettingsRead();
        EXPECT_EQ(m_dir.ReadFile(c.name + "/project.cfg"), c.text);
        if (!c.Damaged()) {
            EXPECT_TRUE(loaded) << project.GetError().Text();
            EXPECT_TRUE(read) << read.GetError().Text();
            EXPECT_TRUE(static_cast<const CBkProjectSettings&>(project) == golden);
            ASSERT_EQ(project.GetRootCount(), golden.GetRootCount());
            EXPECT_EQ(project.GetRoot(0)->GetFolderCount(), golden.GetRoot(0)->GetFolderCount());
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.GetError().Text(), file + ": " + c.Told());
        if (!loaded) {
            EXPECT_EQ(project.GetError().Text(), read.GetError().Text());
        }
    }
}

// A name the project reads is read in its one spelling: the file holding it, or the section holding
// its key, written another way too (in other capitals, in letters outside ASCII that fold to its
// letters, in either order) is damage naming both spellings, as it would be were the name missing:
// which of the two the person meant cannot be told. A section line with blanks or a comment after
// its "]" reads as that section, as other INI readers read it, unless the line ends in "]".
TEST_F(CBkProjectTest, ANameWrittenAnotherWayBesideTheReadOneIsDamage) {
    using testsupport::Renamed;
    const std::string sound = testsupport::GoldenProjectFile("Main", "PwdKeyCheck");
    const std::string withKeyCheck = testsupport::GoldenProjectFile();
    const std::string keyCheckTwice = "la clave PwdKeyCheck de la sección [Main] está repetida: también está escrita ";
    struct Case {
        const char* name;
        std::string text;
        std::string told;  // empty: it reads as the golden file
    } cases[] = {
        {"KeyThenItInOtherCapitals",
         Renamed(withKeyCheck, "\r\nPwdKeyCheck=63D00B98", "\r\nPwdKeyCheck=63D00B98\r\npwdkeycheck=00000000"),
         keyCheckTwice + "\"pwdkeycheck\""},
        {"KeyInOtherCapitalsThenIt", Renamed(withKeyCheck, "\r\nPwdKeyCheck=", "\r\npwdkeycheck=00000000\r\nPwdKeyCheck="),
         keyCheckTwice + "\"pwdkeycheck\""},
        {"KeyBesideItInAKelvinSign",
         Renamed(withKeyCheck, "\r\nPwdKeyCheck=63D00B98", "\r\nPwdKeyCheck=63D00B98\r\nPwdKeyChec\u212A=00000000"),
         keyCheckTwice + "\"PwdKeyChec\u212A\""},
        {"KeyInALongS", Renamed(sound, "\r\nbScheduleEnable=", "\r\nb\u017FcheduleEnable="),
         "la clave bScheduleEnable de la sección [Main] falta: está escrita \"b\u017FcheduleEnable\""},
        {"SectionBesideItInSmallLetters", sound + "[main]\r\nbScheduleEnable=1\r\n\r\n",
         "la sección [Main] está repetida: también está escrita [main]"},
        {"KeyOnlyInTheSectionInCapitals",
         testsupport::WithoutKey(sound, "Main", "bScheduleEnable") + "[MAIN]\r\nbScheduleEnable=0\r\n\r\n",
         "la sección [Main] está repetida: también está escrita [MAIN]"},
        {"CommentAfterASection", Renamed(sound, "[Schedule]\r\n", "[Schedule] ; las dos copias de Ana\r\n"), ""},
        // The last "]" of a line closes its section's name (a catalogue's folder names hold "]").
        {"CommentEndingInABracket", Renamed(sound, "[Schedule]\r\n", "[Schedule] ; ver [notas]\r\n"),
         "la sección [Schedule] no se lee: su línea tiene más caracteres después de \"]\""},
        {"BlanksAfterASection", Renamed(sound, "[Drive]\r\n", "[Drive] \t\r\n"), ""},
    };
    CBkProject golden(m_dir / "Golden");
    m_dir.WriteFile("Golden/project.cfg", sound);
    ASSERT_TRUE(golden.Load()) << golden.GetError().Text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = m_dir.WriteFile(std::string(c.name) + "/project.cfg", c.text);
        CBkProject project(m_dir / c.name);
        const bool loaded = project.Load();
        EXPECT_EQ(m_dir.ReadFile(std::string(c.name) + "/project.cfg"), c.text);
        if (c.told.empty()) {
            EXPECT_TRUE(loaded) << project.GetError().Text();
            EXPECT_TRUE(static_cast<const CBkProjectSettings&>(project) == golden);
            EXPECT_EQ(project.GetSchedule().size(), golden.GetSchedule().size());
            EXPECT_EQ(project.GetRootCount(), golden.GetRootCount());
            continue;
        }
        EXPECT_FALSE(loaded);
        const platform::Status read = project.SettingsRead();
        EXPECT_EQ(read ? std::string("(read as sound)") : read.GetError().Text(), file + ": " + c.told);
        EXPECT_FALSE(project.SettingsFileUnread()) << "a name to mend, not a file to put back";
    }
}

// A folder entry's Level is the depth of its path, which the reader works out exactly: one missing
// or empty is no damage, and the entry reads with its depth, as it was stored.
TEST_F(CBkProjectTest, AMissingLevelTakesTheDepthOfItsPath) {
    const std::string golden = ReadGolden();
    CBkProject whole(m_dir / "Whole");
    m_dir.WriteFile("Whole/project.cfg", golden);
    ASSERT_TRUE(whole.Load());
    ASSERT_TRUE(whole.SettingsRead());
    for (const char* lost : {"", "Level="}) {
        SCOPED_TRACE(std::string("Level as \"") + lost + "\"");
        std::string text = golden;
        // every Level line of every section
        size_t levels = 0;
        for (size_t at = text.find("\r\nLevel="); at != std::string::npos; at = text.find("\r\nLevel=", at + 2)) {
            const size_t end = text.find("\r\n", at + 2);
            text.replace(at + 2, end - (at + 2), lost);
            if (std::string(lost).empty())
                text.erase(at, 2);
            ++levels;
        }
        ASSERT_GE(levels, 3u);
        m_dir.WriteFile("Ana/project.cfg", text);
        CBkProject project(m_dir / "Ana");
        ASSERT_TRUE(project.Load());
        EXPECT_TRUE(project.SettingsRead()) << project.SettingsRead().GetError().Text();
        ASSERT_EQ(project.GetRootCount(), whole.GetRootCount());
        for (int r = 0; r < project.GetRootCount(); ++r) {
            const CBkRootItem& root = *project.GetRoot(r);
            EXPECT_EQ(root.GetDefaultFolder().Level, whole.GetRoot(r)->GetDefaultFolder().Level);
            ASSERT_EQ(root.GetFolderCount(), whole.GetRoot(r)->GetFolderCount());
            for (int i = 0; i < root.GetFolderCount(); ++i) {
                EXPECT_EQ(root.GetFolder(i)->Level, projects::GetPathDepth(root.GetFolder(i)->RelativePath));
                EXPECT_EQ(root.GetFolder(i)->Level, whole.GetRoot(r)->GetFolder(i)->Level);
            }
        }
    }
}

// The project files this program wrote before (the golden file, the wizard's) read whole: every key
// that is now required was always written.
TEST_F(CBkProjectTest, ProjectFilesWrittenBeforeReadWithoutDamage) {
    std::vector<std::string> files = {GoldenPath()};
    for (const auto& item : std::filesystem::directory_iterator(testsupport::FixturesDir() + "/wizard"))
        if (item.path().extension() == ".cfg")
            files.push_back(item.path().string());
    ASSERT_GT(files.size(), 2u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const platform::Result<std::string> content = platform::ReadWholeFile(file);
        ASSERT_TRUE(content);
        std::string text = *content;
        // the wizard's files name their user's home by a placeholder
        for (size_t at = text.find("@TMP@"); at != std::string::npos; at = text.find("@TMP@"))
            text.replace(at, 5, "/home/ana");
        m_dir.WriteFile("Old/project.cfg", text);
        CBkProject project(m_dir / "Old");
        ASSERT_TRUE(project.Load()) << project.GetError().Text();
        EXPECT_TRUE(project.SettingsRead()) << project.SettingsRead().GetError().Text();
        EXPECT_GT(project.GetRootCount(), 0);
    }
}
