#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include "platform/core/FileSystem.h"
#include "tests/engine/run/ProbeRun.h"
#include "common/PathText.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/LoopMount.h"
#include "tests/support/OtherUser.h"

namespace fs = std::filesystem;
using testsupport::ProbeOutcome;
using testsupport::ProbeRunHome;

namespace {

class RunCollectTest : public ::testing::Test {
protected:
    std::string Root() const { return home.Dir() / "root/"; }
    void Write(const std::string& relative, const std::string& content = "data") {
        home.Dir().WriteFile("root/" + relative, content);
    }
    static CBkFolderItem* List(CBkRootItem& root, const std::string& relative, projects::IncludeMethod method,
                               bool recursive) {
        return &ProbeRunHome::ListFolder(root, relative, method, recursive);
    }
    // Below a recursive root: a non-recursive A right below it and a recursive C three levels down;
    // E left out, and with it everything the walk would reach through it, and F below it listed.
    static void ListFolders(CBkRootItem& root) {
        List(root, "A/", projects::IncludeMethod::All, false);
        List(root, "A/B/C/", projects::IncludeMethod::All, true);
        List(root, "E/", projects::IncludeMethod::FolderExcluded, true);
        List(root, "E/F/", projects::IncludeMethod::All, false);
    }
    // The files the run chose for the archive, relative to the root.
    std::set<std::string> Selected(const ProbeOutcome& outcome) const {
        std::set<std::string> names;
        for (const auto& [path, archive] : outcome.catalogue)
            if (archive == 0)
                names.insert(path.substr(Root().size()));
        return names;
    }
    // The sub-folders `names` of the folder `relative`, as relative paths, in the order the system
    // lists them.
    std::vector<std::string> InListingOrder(const std::string& relative, std::vector<std::string> names) const {
        std::vector<std::string> listed;
        for (const fs::directory_entry& entry : fs::directory_iterator(Root() + relative))
            listed.push_back(entry.path().filename().string());
        std::ranges::sort(names, {}, [&](const std::string& name) { return std::ranges::find(listed, name) - listed.begin(); });
        for (std::string& name : names)
            name = relative + name + "/";
        return names;
    }
    // A catalogue of the files under the root as they are now, stored in archive 1.
    void CatalogueAsNow(uint32_t rootId, const std::vector<std::string>& folders) {
        CBkProjectFileList catalogue;
        auto folder = std::make_unique<CBkFileListFolder>(&catalogue, Root(), rootId);
        for (const std::string& relative : folders) {
            CBkFileListFolder scratch;
            scratch.Path = Root();
            ASSERT_TRUE(scratch.ScanDirectory(Root() + relative, projects::TimeMode::Utc));
            folder->AddEntries(scratch);
        }
        catalogue.Folders.push_back(std::move(folder));
        // named after the files were written, as a run that read them
        ASSERT_TRUE(catalogue.Save(home.Dir() / "Projects/Docs/LastFilesList.lst", "Docs_m01-01-2099_00#00#00.zip"));
    }

    ProbeRunHome home;
};

TEST_F(RunCollectTest, ListedFoldersExclusionsAndLinksDecideWhatIsWalked) {
    for (const char* file : {"r.txt", "A/a.txt", "A/B/b.txt", "A/B/C/c.txt", "A/B/C/D/d.txt", "E/e.txt", "E/F/f.txt",
                             "G/g.txt", "G/H/h.txt"})
        Write(file);
    home.Dir().WriteFile("outside/o.txt", "data");
    fs::create_directory_symlink(Root() + "G", Root() + "linkG");
    fs::create_directory_symlink(home.Dir() / "outside", Root() + "linkOut");
    fs::create_symlink(Root() + "r.txt", Root() + "r-link.txt");
    auto control = home.AddProject("Docs", [&](CBkProject& p) {
        ListFolders(*ProbeRunHome::AddRoot(p, Root()));
    });
    const ProbeOutcome outcome = home.Run(*control, false, true);
    EXPECT_EQ(outcome.result, 0) << outcome.worstMessage;
    const std::set<std::string> expected = {"r.txt",         "r-link.txt",  "A/a.txt", "A/B/C/c.txt",
                                            "A/B/C/D/d.txt", "E/F/f.txt",   "G/g.txt", "G/H/h.txt"};
    EXPECT_EQ(Selected(outcome), expected);
    EXPECT_TRUE(home.Logged("#N#PRJ#Docs#Scanning root folder [" + Root() + "]"));
    int percent = 0;
    int64_t files = 0;
    const uint32_t state = control->GetState(&percent, &files);
    EXPECT_EQ(files, 8) << "the files selected";
    EXPECT_EQ(state & CBkRunControl::kSelectingFiles, 0u);

    // Without recursion at the root only its own files and the listed folders are scanned.
    auto flat = home.AddProject("Flat", [&](CBkProject& p) {
        CBkRootItem* root = ProbeRunHome::AddRoot(p, Root(), false);
        List(*root, "G/", projects::IncludeMethod::All, false);
    });
    const ProbeOutcome flatOutcome = home.Run(*flat, false, true);
    EXPECT_EQ(Selected(flatOutcome), (std::set<std::string>{"r.txt", "r-link.txt", "G/g.txt"}));
}

// The walk goes breadth first: a folder's files, then its sub-folders in the order the system lists
// them, each level before the next. A listed folder met on the way is scanned there with its own
// settings; one the walk never reaches (below a folder not entered, or one left out) is scanned
// after the walk, the shallowest first, and walked from there. What is said about single files
// and left-out folders is said in the same order.
TEST_F(RunCollectTest, TheWalkGoesBreadthFirstInListingOrder) {
    for (const char* file : {"r.txt", "A/a.txt", "A/B/b.txt", "A/B/C/c.txt", "A/B/C/D/d.txt", "E/e.txt", "E/F/f.txt",
                             "E/F/F2/f2.txt", "G/g.txt", "G/H/h.txt", "G/H/I/i.txt", "J/j.txt", "J/K/k.txt",
                             "Target/old.zip", "Target/deep/x.txt"})
        Write(file);
    fs::create_symlink(Root() + "r.txt", Root() + "r-link.txt");
    fs::create_directory_symlink(Root() + "G", Root() + "linkG");
    fs::create_symlink("nowhere", Root() + "G/H/dangling");
    ASSERT_EQ(mkfifo((Root() + "fifo").c_str(), 0600), 0);
    auto control = home.AddProject("Docs", [&](CBkProject& p) {
        ListFolders(*ProbeRunHome::AddRoot(p, Root()));
        p.Target.iTargetType = projects::TargetType::OtherFolder;
        p.Target.sFolder = Root() + "Target/";
    });
    const ProbeOutcome outcome = home.Run(*control, false, true);
    ASSERT_EQ(outcome.result, 0) << outcome.worstMessage;

    const std::vector<std::string> level1 = InListingOrder("", {"A", "G", "J"});
    std::vector<std::string> expected = {""};
    expected.insert(expected.end(), level1.begin(), level1.end());
    for (const std::string& folder : level1) {
        if (folder != "A/")  // listed as not recursive
            expected.push_back(folder == "G/" ? "G/H/" : "J/K/");
    }
    for (const char* folder : {"G/H/I/", "E/F/", "A/B/C/", "A/B/C/D/"})
        expected.emplace_back(folder);
    std::vector<std::string> visited;
    for (const std::string& path : outcome.selected) {
        const std::string folder = common::GetFileDir(path.substr(Root().size()));
        if (visited.empty() || visited.back() != folder)
            visited.push_back(folder);
    }
    EXPECT_EQ(visited, expected) << "each folder's files lie together, in the order the folders were walked";
    EXPECT_EQ(Selected(outcome), (std::set<std::string>{"r.txt", "r-link.txt", "A/a.txt", "A/B/C/c.txt",
                                                        "A/B/C/D/d.txt", "E/F/f.txt", "G/g.txt", "G/H/h.txt",
                                                        "G/H/I/i.txt", "J/j.txt", "J/K/k.txt"}));

    // What the collect said of single files and folders, in the order it said it.
    std::vector<std::string> said;
    std::istringstream log(home.Log());
    for (std::string line; std::getline(log, line);) {
        if (line.ends_with('\r'))
            line.pop_back();
        for (const char* kind : {"#W#PRJ#Docs#Se omite ", "#D#PRJ#Docs#No se guarda "})
            if (const size_t at = line.find(kind); at != std::string::npos)
                said.push_back(line.substr(at + 12));
    }
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Se omite [" + Root() + "fifo]: no es un archivo normal (una FIFO, un socket o un dispositivo)",
                        "No se guarda [" + Root() + "Target/]: son archivos del propio programa",
                        "Se omite el enlace [" + Root() +
                            "G/H/dangling]: no lleva a ninguna parte (no existe el archivo o la carpeta)"}));
}

// A root that holds the program's home, its backup and temporary folders, the project's target
// and a snapshot keeps only the user's files: no run stores the program's archives, logs or
// catalogues, wherever they lie and whatever path names them.
TEST_F(RunCollectTest, TheProgramsOwnFoldersAreLeftOutWhereverTheyLie) {
    for (const char* file : {"a.txt", "sub/b.txt", "tmp/kept.txt", ".qbhome/Logs/backup.log", "Backups/Docs/old.zip",
                             "tmp/$QuentoBackup/ListDocs#1.tmp", "Target/old.zip", "Target/deep/x.txt",
                             "sub/.QuentoShadowCopy-1-2-3-x/s.txt"})
        Write(file);
    // Named through a link above it (a link at the home's own name is refused).
    fs::create_directory_symlink(Root(), home.Dir() / "rootlink");
    testsupport::EnvGuard programHome("QUENTOBACKUP_HOME", home.Dir() / "rootlink/.qbhome");
    home.Config().BackupFolder = Root() + "Backups/";
    home.Config().sTempFolder = Root() + "tmp/";
    auto control = home.AddProject("Docs", [&](CBkProject& p) {
        ProbeRunHome::AddRoot(p, Root());
        p.Target.iTargetType = projects::TargetType::OtherFolder;
        p.Target.sFolder = Root() + "Target/";
    });
    const ProbeOutcome outcome = home.Run(*control, false, true);
    EXPECT_EQ(outcome.result, 0) << outcome.worstMessage;
    EXPECT_EQ(Selected(outcome), (std::set<std::string>{"a.txt", "sub/b.txt", "tmp/kept.txt"}));
    EXPECT_TRUE(home.Logged("#D#PRJ#Docs#No se guarda [" + Root() + "Target/]: son archivos del propio programa"));

    // A root that is one of them is left out whole, and said so.
    auto own = home.AddProject("Own", [&](CBkProject& p) { ProbeRunHome::AddRoot(p, Root() + "Backups/"); });
    const ProbeOutcome ownOutcome = home.Run(*own, false, true);
    EXPECT_TRUE(ownOutcome.selected.empty());
    EXPECT_TRUE(home.Logged("#W#PRJ#Own#Carpeta raíz [" + Root() + "Backups/]: contiene los archivos del propio programa, no se guarda"));
}

TEST_F(RunCollectTest, DeletedFilesLeaveTheCatalogueOnlyWhenTheProjectSaysSo) {
    Write("keep.txt");
    Write("Sub/gone.txt");
    int32_t rootId = 0;
    bool removeUnexisting = true;
    auto control = home.AddProject("Docs", [&](CBkProject& p) {
        rootId = ProbeRunHome::AddRoot(p, Root())->GetId();
        p.bRemoveUnexisting = removeUnexisting;
    });
    CatalogueAsNow(static_cast<uint32_t>(rootId), {"", "Sub/"});
    fs::remove(Root() + "Sub/gone.txt");

    ProbeOutcome outcome = home.Run(*control);
    EXPECT_EQ(outcome.result, 0) << outcome.worstMessage;
    EXPECT_TRUE(outcome.catalogueChanged);
    EXPECT_EQ(outcome.catalogue, (std::map<std::string, int32_t>{{Root() + "keep.txt", 1}}));

    control->GetProject()->bRemoveUnexisting = false;
    outcome = home.Run(*control);
    EXPECT_FALSE(outcome.catalogueChanged);
    EXPECT_EQ(outcome.catalogue,
              (std::map<std::string, int32_t>{{Root() + "keep.txt", 1}, {Root() + "Sub/gone.txt", 1}}));
}

TEST_F(RunCollectTest, AnUnreachableRootKeepsItsEntriesAndCountsAsAnError) {
    Write("a.txt");
    int32_t rootId = 0;
    auto control = home.AddProject("Docs", [&](CBkProject& p) { rootId = ProbeRunHome::AddRoot(p, Root())->GetId(); });
    CatalogueAsNow(static_cast<uint32_t>(rootId), {""});
    fs::rename(Root(), home.Dir() / "moved");
    const ProbeOutcome outcome = home.Run(*control);
    // the root's error, and the run's failure: it could read no root
    EXPECT_EQ(outcome.errors, 2);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
    EXPECT_TRUE(home.Logged("#E#PRJ#Docs#Cannot open root folder [" + Root() + "]"));
    EXPECT_EQ(outcome.catalogue, (std::map<std::string, int32_t>{{Root() + "a.txt", 1}}));
    EXPECT_FALSE(outcome.catalogueChanged);
}

// Runs the project with file access as a user who may not read what only root may read; as root,
// the run's thread takes that user's file-system identity from the thread that starts it.
class NobodyFileAccess {
public:
    NobodyFileAccess() {
        if (geteuid() == 0)
            setfsuid(65534);
    }
    ~NobodyFileAccess() {
        if (geteuid() == 0)
            setfsuid(0);
    }
};

TEST_F(RunCollectTest, AFolderOrFileThatCannotBeReadKeepsItsCatalogueEntries) {
    Write("open.txt");
    Write("Locked/l.txt");
    Write("Locked/Deeper/d.txt");
    Write("secret.txt", "old");
    int32_t rootId = 0;
    auto control = home.AddProject("Docs", [&](CBkProject& p) {
        rootId = ProbeRunHome::AddRoot(p, Root())->GetId();
        p.uDetectChanges = projects::DetectChanges::kByDate;  // a changed file is opened to see whether it is held
        p.bRemoveUnexisting = true;
    });
    CatalogueAsNow(static_cast<uint32_t>(rootId), {"", "Locked/", "Locked/Deeper/"});
    Write("secret.txt", "new and longer");
    fs::last_write_time(Root() + "secret.txt", fs::last_write_time(Root() + "secret.txt") + std::chrono::hours(1));
    // Everything the run needs is open to all but the locked folder and the changed secret file.
    for (const auto& entry : fs::recursive_directory_iterator(home.Dir().Path()))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(home.Dir().Path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(Root() + "Locked", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(Root() + "secret.txt", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

    ProbeOutcome outcome;
    {
        NobodyFileAccess nobody;
        CBkScheduleItem entry;
        entry.Kind = projects::ScheduleKind::ManualStart;
        control->Start(&entry, ExecutionType::Manual);
    }
    ASSERT_EQ(control->GetRunHandle().Wait(60000), platform::WaitResult::Signalled);
    outcome = home.starter.Outcome("Docs").value();
    fs::permissions(Root() + "Locked", fs::perms::owner_all);

    EXPECT_EQ(outcome.catalogue, (std::map<std::string, int32_t>{{Root() + "open.txt", 1},
                                                                 {Root() + "Locked/l.txt", 1},
                                                                 {Root() + "Locked/Deeper/d.txt", 1},
                                                                 {Root() + "secret.txt", 1}}))
        << "nothing unreadable is dropped, and the changed secret keeps its stored version";
    EXPECT_FALSE(outcome.catalogueChanged);
    const std::string log = home.Log();
    EXPECT_NE(log.find("#W#PRJ#Docs#listar " + Root() + "Locked/: no tiene permiso"), std::string::npos) << log;
    EXPECT_NE(log.find("#W#PRJ#Docs#abrir " + Root() + "secret.txt: no tiene permiso"), std::string::npos) << log;
}

TEST_F(RunCollectTest, AWholeMountedFileSystemIsARoot) {
    testsupport::LoopMount mount(home.Dir(), home.Dir() / "mnt");
    if (!mount.Skip().empty())
        GTEST_SKIP() << mount.Skip();
    fs::remove_all(mount.MountPoint() + "/lost+found");
    home.Dir().WriteFile("mnt/one.txt", "1");
    home.Dir().WriteFile("mnt/two.txt", "2");
    auto control = home.AddProject("Disk", [&](CBkProject& p) { ProbeRunHome::AddRoot(p, mount.MountPoint()); });
    const ProbeOutcome outcome = home.Run(*control, false, true);
    EXPECT_EQ(outcome.errors, 0) << outcome.worstMessage;
    const std::string root = common::AddBackslash(mount.MountPoint());
    EXPECT_EQ(outcome.catalogue, (std::map<std::string, int32_t>{{root + "one.txt", 0}, {root + "two.txt", 0}}));
}

}  // namespace

namespace {

// A run none of whose roots could be read (each missing, refused by the link rule, or unreadable)
// has seen nothing of what it keeps: it ends with the error result, not as a run with nothing new.
// One root read is enough for the run to go on as before, the others counted as errors.
TEST_F(RunCollectTest, ARunThatCouldReadNoRootFailsAndOneReadRootIsEnough) {
    const bool super = geteuid() == 0;
    enum class Loss { Missing, LinkRefused, Unreadable };
    for (const bool withReadableRoot : {false, true}) {
        for (const Loss loss : {Loss::Missing, Loss::LinkRefused, Loss::Unreadable}) {
            if (loss != Loss::Missing && !super)
                continue;  // the link rule and the unreadable folder need another user's identity
            const std::string name = std::string(withReadableRoot ? "Mixed" : "None") +
                                     std::to_string(static_cast<int>(loss));
            SCOPED_TRACE(name);
            const std::string lost = home.Dir() / (name + "-lost");
            const std::string readable = home.Dir() / (name + "-readable");
            home.Dir().WriteFile(name + "-lost/a.txt", "lost");
            home.Dir().WriteFile(name + "-readable/b.txt", "read");
            auto control = home.AddProject(name, [&](CBkProject& p) {
                ProbeRunHome::AddRoot(p, lost);
                if (withReadableRoot)
                    ProbeRunHome::AddRoot(p, readable);
            });
            if (loss == Loss::Missing) {
                fs::rename(lost, lost + ".gone");
            } else if (loss == Loss::LinkRefused) {
                // another user's link to a folder only the run may read
                fs::rename(lost, lost + ".target");
                fs::create_symlink(lost + ".target", lost);
                ASSERT_EQ(lchown(lost.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
            }
            ProbeOutcome outcome;
            if (loss == Loss::Unreadable) {
                for (const auto& entry : fs::recursive_directory_iterator(home.Dir().Path()))
                    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
                fs::permissions(home.Dir().Path(), fs::perms::all, fs::perm_options::add);
                fs::permissions(lost, fs::perms::owner_all, fs::perm_options::replace);
                {
                    NobodyFileAccess nobody;
                    CBkScheduleItem entry;
                    entry.Kind = projects::ScheduleKind::ManualStart;
                    control->Start(&entry, ExecutionType::Manual);
                }
                ASSERT_EQ(control->GetRunHandle().Wait(60000), platform::WaitResult::Signalled);
                outcome = home.starter.Outcome(name).value();
                fs::permissions(lost, fs::perms::owner_all);
            } else {
                outcome = home.Run(*control);
            }
            if (withReadableRoot) {
                EXPECT_EQ(outcome.result, 0) << home.Log();
                EXPECT_TRUE(outcome.archiveOpened) << home.Log();
                EXPECT_FALSE(home.Logged("#" + name + "#Ninguna carpeta raíz")) << home.Log();
            } else {
                EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << home.Log();
                EXPECT_EQ(outcome.worstMessage, "Ninguna carpeta raíz se pudo leer: copia no realizada");
                EXPECT_FALSE(home.Logged("#" + name + "#Sin archivos nuevos")) << home.Log();
            }
        }
    }
}

}  // namespace
