// The project commands below the windows on a real project manager in a temporary folder: a new
// project's start, the copy of a listed project, the stores of a new and of an edited project (a
// name taken meanwhile, a project deleted meanwhile), the listing with the caller's row under the
// list lock, and deleting an idle and a running project. Runs stand in for the engine's.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/ScrambleKey.h"
#include "projects/commands/ProjectCommands.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/support/DamagedProjectFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

class ProjectCommandsTest : public testing::Test {
protected:
    void TearDown() override {
        m_starter.finish.Set();
        m_starter.giveBack.Set();
    }
    std::string Folder(const std::string& name) const { return m_home.manager->GetProjectsFolder() + "/" + name; }
    std::shared_ptr<CBkRunControl> Listed(const std::string& name) const { return m_home.manager->FindByName(name); }

    testsupport::TempDir m_dir;
    testsupport::StandInStarter m_starter;
    testsupport::ProjectsFixture m_home{m_dir.Path(), &m_starter};
    projects::ProjectCommands m_commands{*m_home.manager, &m_home.config};
};

TEST_F(ProjectCommandsTest, ANewProjectStartsNamedInTheProjectsFolderWithNothingWritten) {
    const std::unique_ptr<CBkProject> wizard = m_commands.Create("Nuevo", projects::ProjectStart::Wizard);
    EXPECT_EQ(wizard->GetFolderPath(), Folder("Nuevo"));
    EXPECT_EQ(wizard->GetOwner(), m_home.manager.get());
    // Fast compression, hidden and open files, by date.
    EXPECT_EQ(wizard->uDetectChanges, 0x362u);
    const std::unique_ptr<CBkProject> plain = m_commands.Create("Bench", projects::ProjectStart::Plain);
    EXPECT_EQ(plain->uDetectChanges, CBkProjectSettings{}.uDetectChanges);
    EXPECT_FALSE(fs::exists(Folder("Nuevo")));
    EXPECT_TRUE(m_home.manager->GetProjectNames().empty());
}

TEST_F(ProjectCommandsTest, ANewProjectIsNotStoredOverANameTakenSinceItWasAsked) {
    const std::unique_ptr<CBkProject> made = m_commands.Create("Nuevo", projects::ProjectStart::Wizard);
    ASSERT_TRUE(m_commands.CheckNameFree("Nuevo", projects::NameTexts::Spanish));
    m_dir.WriteFile("Projects/Nuevo/notes.txt", "another's");
    const platform::Status stored = m_commands.CommitNew(projects::NameTexts::Spanish)(*made);
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.GetError().Text(), "El nombre ingresado ya existe");
    EXPECT_FALSE(fs::exists(Folder("Nuevo") + "/project.cfg"));

    made->SetFolderPath(Folder("Otro"));
    ASSERT_TRUE(m_commands.CommitNew(projects::NameTexts::English)(*made));
    CBkProject read(Folder("Otro"));
    EXPECT_TRUE(read.Load());
    EXPECT_EQ(read.uDetectChanges, 0x362u);
}

TEST_F(ProjectCommandsTest, ACopyTakesTheSettingsAndTheLiveConfigurationUnderANewName) {
    ASSERT_TRUE(m_home.Add("Beta", "about Beta"));
    const std::shared_ptr<CBkRunControl> beta = Listed("Beta");
    m_home.config.BackupFolder = m_dir / "elsewhere/";

    const std::unique_ptr<CBkProject> copy = m_commands.Copy(*beta);
    EXPECT_EQ(copy->GetConfig().BackupFolder, m_dir / "elsewhere/");
    m_commands.Rename(*copy, "Gamma");
    EXPECT_EQ(copy->GetName(), "Gamma");
    EXPECT_EQ(copy->Description, "about Beta");
    EXPECT_EQ(beta->GetProject()->GetName(), "Beta");
    EXPECT_NE(beta->GetProject()->GetConfig().BackupFolder, m_dir / "elsewhere/") << "the listed project is untouched";
}

// The wizard works on copies and gives the drives it detected to the manager's configuration on
// Finish: the project it made takes that configuration, and the manager's stays its own.
TEST_F(ProjectCommandsTest, AProjectTheWizardMadeTakesTheManagersConfiguration) {
    const std::unique_ptr<CBkProject> made = m_commands.Create("Nuevo", projects::ProjectStart::Wizard);
    m_home.config.DiskDrives = {CDiskDrive{m_dir / "stick", platform::DriveType::Removable, 1000, 1, 1, 0}};
    m_home.config.BackupFolder = m_dir / "elsewhere/";
    ASSERT_NE(made->GetConfig().DiskDrives, m_home.config.DiskDrives);

    m_commands.TakeManagerConfig(*made);
    EXPECT_EQ(made->GetConfig().DiskDrives, m_home.config.DiskDrives);
    EXPECT_EQ(made->GetConfig().BackupFolder, m_dir / "elsewhere/");
    made->GetConfig().BackupFolder = m_dir / "mine/";
    EXPECT_EQ(m_home.config.BackupFolder, m_dir / "elsewhere/");
}

TEST_F(ProjectCommandsTest, AnEditedCopyIsStoredOnlyWhileItsProjectIsListed) {
    ASSERT_TRUE(m_home.Add("Beta", "about Beta"));
    const std::shared_ptr<CBkRunControl> beta = Listed("Beta");
    const std::unique_ptr<CBkProject> copy = m_commands.Copy(*beta);
    copy->Description = "edited";
    const projects::ProjectCommit commit = m_commands.CommitEdited(beta);
    ASSERT_TRUE(commit(*copy));
    CBkProject read(Folder("Beta"));
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.Description, "edited");
    EXPECT_EQ(beta->GetProject()->Description, "about Beta") << "the listed project changes only when applied";

    m_commands.ApplyEdited(*beta, *copy);
    EXPECT_EQ(beta->GetProject()->Description, "edited");
    EXPECT_TRUE(beta->GetStatus().timesChanged) << "the schedule is planned again";

    ASSERT_EQ(m_commands.Delete(*beta), projects::DeleteOutcome::Deleted);
    EXPECT_FALSE(m_commands.IsListed(beta));
    // The editor still open on the deleted project closes without writing its folder back.
    EXPECT_TRUE(commit(*copy));
    EXPECT_FALSE(fs::exists(Folder("Beta")));
}

TEST_F(ProjectCommandsTest, RegisteringListsTheProjectWithTheCallersRowUnderTheListLock) {
    ASSERT_TRUE(m_home.Add("Alpha"));
    std::unique_ptr<CBkProject> made = m_commands.Create("Nuevo", projects::ProjectStart::Wizard);
    ASSERT_TRUE(m_commands.StoreNew(*made, projects::NameTexts::Spanish));
    bool listedLast = false;
    bool lockHeld = false;
    const std::shared_ptr<CBkRunControl> control = m_commands.Register(std::move(made), [&](const CBkProject& listed) {
        listedLast = m_home.manager->GetRunControls().back()->GetProject() == &listed;
        // Another thread (the monitor thread) cannot see the list until the row is there.
        std::thread other([&] {
            lockHeld = !m_home.manager->GetListLock().try_lock();
            if (!lockHeld)
                m_home.manager->GetListLock().unlock();
        });
        other.join();
    });
    EXPECT_TRUE(listedLast);
    EXPECT_TRUE(lockHeld);
    EXPECT_EQ(m_home.manager->GetProjectNames(), (std::vector<std::string>{"Alpha", "Nuevo"}));
    EXPECT_TRUE(m_commands.IsListed(control));
    EXPECT_TRUE(control->GetStatus().timesChanged);
}

TEST_F(ProjectCommandsTest, DeletingRefusesARunningProjectAndRemovesAnIdleOne) {
    ASSERT_TRUE(m_home.Add("Alpha"));
    const std::shared_ptr<CBkRunControl> alpha = Listed("Alpha");
    CBkScheduleItem item;
    item.Kind = projects::ScheduleKind::ManualStart;
    alpha->Start(&item, ExecutionType::Manual);
    ASSERT_TRUE(testsupport::WaitFor([&] { return alpha->IsRunning(); }));
    EXPECT_EQ(m_commands.Delete(*alpha), projects::DeleteOutcome::Running);
    EXPECT_TRUE(fs::exists(Folder("Alpha") + "/project.cfg"));

    m_starter.finish.Set();
    ASSERT_TRUE(testsupport::WaitFor([&] { return m_starter.ended == 1; }));
    EXPECT_EQ(m_commands.Delete(*alpha), projects::DeleteOutcome::Deleted);
    EXPECT_FALSE(fs::exists(Folder("Alpha")));
    EXPECT_TRUE(m_home.manager->GetProjectNames().empty());
    // Not listed any more: the manager refuses it.
    EXPECT_EQ(m_commands.Delete(*alpha), projects::DeleteOutcome::Failed);
}

}  // namespace

// A project the run refuses as damaged is stored by no command: what would be written in place of
// the damaged key is the reader's default, which nobody chose (with iIncludeMethod gone, a folder
// that takes nothing; with a root's FoldersCount gone, its folder entries lost; with a password, AES
// turned into ZipCrypto). The refusal names the key, its section and the file, in Spanish, and the
// file keeps its bytes. A missing Level, whose default is exact, is no damage.
TEST_F(ProjectCommandsTest, ADamagedProjectIsNotStored) {
    ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
    const struct {
        const char* section;
        const char* key;
        bool password;  // the project has one
        bool damaged;
    } cases[] = {
        {"Folder_0_0", "iIncludeMethod", false, true}, {"Folder_0", "FoldersCount", false, true},
        {"Folder_0", "ID", false, true},               {"Folder_0_1", "bRecursive", false, true},
        {"Main", "bStrongEncryption", true, true},     {"Main", "bStrongEncryption", false, false},
        {"Folder_0_1", "Level", false, false},
    };
    // The golden file names a password its folder lacks: without that key it has none.
    const std::string withoutPassword = testsupport::GoldenProjectFile("Main", "PwdKeyCheck");
    for (const auto& c : cases) {
        const std::string name = std::string(c.key) + (c.password ? "Pwd" : "");
        SCOPED_TRACE(name + " of " + c.section);
        if (c.password) {
            m_dir.WriteFile("Projects/" + name + "/project.cfg", withoutPassword);
            CBkProject withPassword(Folder(name));
            ASSERT_TRUE(withPassword.Load());
            ASSERT_TRUE(withPassword.SetPassword("s3cret"));
            ASSERT_TRUE(withPassword.Save());
            m_dir.WriteFile("Projects/" + name + "/project.cfg",
                            testsupport::WithoutKey(m_dir.ReadFile("Projects/" + name + "/project.cfg"), c.section, c.key));
        } else {
            m_dir.WriteFile("Projects/" + name + "/project.cfg", testsupport::WithoutKey(withoutPassword, c.section, c.key));
        }
    }
    ASSERT_TRUE(m_home.manager->LoadAllProjects());
    for (const auto& c : cases) {
        const std::string name = std::string(c.key) + (c.password ? "Pwd" : "");
        SCOPED_TRACE(name + " of " + c.section);
        const std::shared_ptr<CBkRunControl> listed = Listed(name);
        ASSERT_TRUE(listed) << "the program lists it, and its runs refuse it";
        const std::string file = Folder(name) + "/project.cfg";
        const std::string before = m_dir.ReadFile("Projects/" + name + "/project.cfg");
        const std::unique_ptr<CBkProject> copy = m_commands.Copy(*listed);
        const platform::Status whole = projects::ProjectCommands::CheckReadWhole(*copy);
        EXPECT_EQ(whole.Ok(), !c.damaged) << whole.GetError().Text();
        const platform::Status stored = m_commands.CommitEdited(listed)(*copy);
        EXPECT_EQ(stored.Ok(), !c.damaged);
        if (!c.damaged)
            continue;
        const std::string told = stored.GetError().Text();
        EXPECT_TRUE(told.starts_with("El proyecto está dañado y no se guarda: " + file + ": ")) << told;
        EXPECT_NE(told.find(std::string("la clave ") + c.key + " de la sección [" + c.section + "] falta"),
                  std::string::npos)
            << told;
        EXPECT_EQ(m_dir.ReadFile("Projects/" + name + "/project.cfg"), before);
        // Nor under another name ("Copiar Perfil a").
        m_commands.Rename(*copy, name + "Copia");
        EXPECT_FALSE(m_commands.CommitNew(projects::NameTexts::Spanish)(*copy));
        EXPECT_FALSE(fs::exists(Folder(name + "Copia")));
    }
    ScrambleKey::SetCurrent({});
}

// Every damaged file of the table is listed (nothing disappears in silence), its damage named in the
// backup log, and refused by the commands naming its key: neither stored as edited nor copied under
// another name, its file's bytes unchanged. The byte-order mark's file is sound: stored and copied.
TEST_F(ProjectCommandsTest, EveryDamagedFileIsListedAndRefusedNamingItsKey) {
    const std::vector<testsupport::DamagedProjectCase> cases = testsupport::DamagedProjectFiles();
    for (const auto& c : cases)
        m_dir.WriteFile("Projects/" + c.name + "/project.cfg", c.text);
    ASSERT_TRUE(m_home.manager->LoadAllProjects());
    m_home.backupLog.Flush();
    const std::string log = m_dir.ReadFile("backup.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<CBkRunControl> listed = Listed(c.name);
        ASSERT_TRUE(listed);
        const std::string file = Folder(c.name) + "/project.cfg";
        const std::unique_ptr<CBkProject> copy = m_commands.Copy(*listed);
        const platform::Status whole = projects::ProjectCommands::CheckReadWhole(*copy);
        const platform::Status stored = m_commands.CommitEdited(listed)(*copy);
        m_commands.Rename(*copy, c.name + "Copia");
        const platform::Status copied = m_commands.CommitNew(projects::NameTexts::Spanish)(*copy);
        if (!c.Damaged()) {
            EXPECT_TRUE(whole) << whole.GetError().Text();
            EXPECT_TRUE(stored) << stored.GetError().Text();
            EXPECT_TRUE(copied) << copied.GetError().Text();
            EXPECT_TRUE(m_dir.ReadFile("Projects/" + c.name + "/project.cfg").starts_with("[Main]\r\nDescription=Documentos de Ana\r\n"))
                << "saved as it was read, without the mark";
            continue;
        }
        EXPECT_EQ(whole.GetError().Text(), file + ": " + c.Told());
        EXPECT_EQ(stored.GetError().Text(), "El proyecto está dañado y no se guarda: " + file + ": " + c.Told());
        EXPECT_FALSE(copied);
        EXPECT_EQ(m_dir.ReadFile("Projects/" + c.name + "/project.cfg"), c.text);
        EXPECT_FALSE(fs::exists(Folder(c.name + "Copia")));
        EXPECT_NE(log.find("Proyecto dañado: " + c.name + " - " + file + ": " + c.Told()), std::string::npos) << log;
    }
}

// A project file that cannot be read at all, or whose first line stands before any section, is
// listed too, refused by every command with what is wrong, named in the backup log, and kept as it
// is: a folder at its name, a link (one that leads to a sound file too: the program's own files are
// never read or written through a link, and an OK would have put a file in its place), and a
// project's folder that lost its file. All but the bad format are wrong with the file itself, not
// with a key (CBkProject::SettingsFileUnread), and the name stays taken.
TEST_F(ProjectCommandsTest, AFileThatCannotBeReadIsListedAndRefused) {
    const std::string badFormat = "Description=x\r\n[Main]\r\nFoldersCount=0\r\n";
    m_dir.WriteFile("Projects/BadFormat/project.cfg", badFormat);
    fs::create_directories(Folder("Unreadable") + "/project.cfg");
    // a link whose target is gone (a file kept on a disk not mounted), and one to a sound file
    fs::create_directories(Folder("Dangling"));
    fs::create_symlink(m_dir / "Gone/project.cfg", Folder("Dangling") + "/project.cfg");
    const std::string golden = testsupport::GoldenProjectFile("Main", "PwdKeyCheck");
    const std::string ledTo = m_dir.WriteFile("Elsewhere/project.cfg", golden);
    fs::create_directories(Folder("Linked"));
    fs::create_symlink(ledTo, Folder("Linked") + "/project.cfg");
    fs::create_directories(Folder("Lost"));
    ASSERT_TRUE(m_home.manager->LoadAllProjects());
    m_home.backupLog.Flush();
    const std::string log = m_dir.ReadFile("backup.log");
    const std::string link = "es un enlace, y QuentoBackup no lee ni escribe sus propios archivos a través de un enlace";
    struct Case {
        std::string name;
        std::string told;
        bool fileItself;
    };
    const Case cases[] = {
        {"BadFormat", Folder("BadFormat") + "/project.cfg: Bad format IniFile (línea 1)", false},
        {"Dangling", Folder("Dangling") + "/project.cfg: " + link, true},
        {"Linked", Folder("Linked") + "/project.cfg: " + link, true},
        {"Lost", Folder("Lost") + ": falta project.cfg", true},
        // The system's reason in Spanish, as the run gives it.
        {"Unreadable", "leer " + Folder("Unreadable") + "/project.cfg: no es un archivo normal", true},
    };
    EXPECT_EQ(m_home.manager->GetProjectNames(),
              (std::vector<std::string>{"BadFormat", "Dangling", "Linked", "Lost", "Unreadable"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Listed(c.name));
        const std::unique_ptr<CBkProject> copy = m_commands.Copy(*Listed(c.name));
        const platform::Status whole = projects::ProjectCommands::CheckReadWhole(*copy);
        ASSERT_FALSE(whole);
        EXPECT_EQ(whole.GetError().Text(), c.told);
        EXPECT_EQ(copy->SettingsFileUnread(), c.fileItself);
        EXPECT_FALSE(m_commands.CommitEdited(Listed(c.name))(*copy));
        EXPECT_NE(log.find("Proyecto dañado: " + c.name + " - " + c.told), std::string::npos) << log;
        EXPECT_EQ(m_commands.CheckNameFree(c.name, projects::NameTexts::Spanish).GetError().Text(),
                  "El nombre ingresado ya existe");
    }
    EXPECT_EQ(m_dir.ReadFile("Projects/BadFormat/project.cfg"), badFormat);
    EXPECT_TRUE(fs::is_directory(Folder("Unreadable") + "/project.cfg"));
    EXPECT_EQ(fs::read_symlink(Folder("Linked") + "/project.cfg"), ledTo);
    EXPECT_EQ(m_dir.ReadFile("Elsewhere/project.cfg"), golden);
    EXPECT_FALSE(fs::exists(Folder("Lost") + "/project.cfg"));
}
