/*
 * Runs backups in a test home and checks their early stage: reading the catalogue, vetting the
 * program's own folders and the roots, and settling on a folder, a removable disk or a disc as
 * target. A test adds a project to the fixture's home, passes its control to home.Run, and judges
 * the returned ProbeOutcome together with the log and what lies on disk. Where a run must fail,
 * the message is checked as well, so that a failure for some other reason does not pass. The disc
 * tests add a fake recorder and an installed prompter that answers for the user; a second thread
 * ends an erase while home.Run is still busy, since the outcome comes back only after the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/FileUtil.h"
#include "platform/ui/Prompter.h"
#include "tests/engine/run/ProbeRun.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FakeDiscRecorder.h"
#include "tests/support/UnsafeProgramHomes.h"
#include "tests/support/WaitFor.h"

namespace fs = std::filesystem;
using testsupport::ProbeOutcome;
using testsupport::ProbeRunHome;

namespace {

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the bytes as they are, so a catalogue can be compared with an earlier copy
    // byte for byte. A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A catalogue of one root holding one file, saved the way a run saves it.
void SaveCatalogue(const std::string& path, const std::string& rootPath, uint32_t rootId) {
    // The folder gets its entry before it is moved into the catalogue, because the move leaves the
    // local pointer null. The assertion at the end leaves only this helper when the save fails:
    // the calling test records the failure and goes on.
    CBkProjectFileList catalogue;
    auto folder = std::make_unique<CBkFileListFolder>(&catalogue, rootPath, rootId);
    CBkFileEntry entry;
    entry.FileName = "a.txt";
    entry.Size = 3;
    entry.Time = platform::Time::FromLocal(2020, 1, 2, 3, 4, 5);
    folder->AppendEntry(entry);
    catalogue.Folders.push_back(std::move(folder));
    ASSERT_TRUE(catalogue.Save(path, "/b/Docs_m01-01-2020_00#00#00.zip")) << catalogue.GetError().Text();
}

// GoogleTest builds a new fixture object for each test, so no project, log or archive passes from
// one test to the next. Within one test, the runs share the same home.
class RunSetUpTest : public ::testing::Test {
protected:
    ProbeRunHome home;
};

TEST_F(RunSetUpTest, ADamagedCatalogueFailsTheRunAndStaysAsItWas) {
    const std::string root = home.Dir().WriteFile("data/a.txt", "abc");
    uint32_t rootId = 0;
    auto control = home.AddProject("Docs", [&](CBkProject& p) {
        // The id that the project gave the root is kept, so that the catalogue saved below
        // describes this very root, by path and by id.
        rootId = static_cast<uint32_t>(ProbeRunHome::AddRoot(p, home.Dir() / "data")->GetId());
    });
    const std::string catalogue = home.Dir() / "Projects/Docs/LastFilesList.lst";
    SaveCatalogue(catalogue, home.Dir() / "data/", rootId);
    std::string text = ReadAll(catalogue);
    const size_t file = text.find("File_0=");
    ASSERT_NE(file, std::string::npos) << text;
    // The 7 is the length of "File_0=". The count runs from there up to the newline, leaving the
    // newline itself in place: with the key at offset 100 and the newline at 150, 43 characters
    // from offset 107 are replaced. The replacement ends in a carriage return so that the line
    // still ends as the others do, and only its content is damaged.
    text.replace(file + 7, text.find('\n', file) - file - 7, "not a file line\r");
    ASSERT_TRUE(platform::WriteFileAtomic(catalogue, text));

    // A damaged line, an emptied file and text that parses but holds no catalogue.
    for (const std::string& damaged : {text, std::string(), std::string("[General]\r\nName=x.zip\r\n")}) {
        // Written afresh on each pass, so a pass does not depend on what the run before it left at
        // this name.
        ASSERT_TRUE(platform::WriteFileAtomic(catalogue, damaged));
        const ProbeOutcome outcome = home.Run(*control);
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << damaged;
        EXPECT_NE(outcome.worstMessage.find("Failed loading of file list - "), std::string::npos) << outcome.worstMessage;
        EXPECT_NE(outcome.worstMessage.find(catalogue), std::string::npos) << outcome.worstMessage;
        // The failed run must neither repair nor replace the catalogue: its bytes are the ones
        // written just before the run.
        EXPECT_EQ(ReadAll(catalogue), damaged);
        EXPECT_FALSE(outcome.archiveOpened) << damaged;
        EXPECT_TRUE(control->GetState() & CBkRunControl::kFailed);
        // Only the first text has one bad line to point at, so only there must the message give a
        // line number.
        if (damaged == text) {
            EXPECT_NE(outcome.worstMessage.find("línea "), std::string::npos) << outcome.worstMessage;
        }
    }

    // A full backup does not read the catalogue, and a missing one is an empty start.
    EXPECT_EQ(home.Run(*control, false, true).result, CZkBackupThread::kResultOk);
    // With the file gone, an ordinary run must succeed and log the catalogue as [NA], unlike the
    // emptied file above, which is present and counts as damaged.
    fs::remove(catalogue);
    const ProbeOutcome fresh = home.Run(*control);
    EXPECT_EQ(fresh.result, CZkBackupThread::kResultOk);
    EXPECT_TRUE(home.Logged("#N#PRJ#Docs#Load file list - " + catalogue + " [NA]"));
}

// A link at the catalogue's name (to a catalogue kept elsewhere, or leading nowhere) is the
// project's own file reached through a link: every run, full or not, fails naming it before it
// writes anything, and the link and the catalogue it leads to stay as they were.
TEST_F(RunSetUpTest, ALinkAtTheCatalogueFailsTheRunNamingIt) {
    home.Dir().WriteFile("data/a.txt", "abc");
    uint32_t rootId = 0;
    auto control = home.AddProject("Docs", [&](CBkProject& p) {
        rootId = static_cast<uint32_t>(ProbeRunHome::AddRoot(p, home.Dir() / "data")->GetId());
    });
    const std::string catalogue = home.Dir() / "Projects/Docs/LastFilesList.lst";
    const std::string elsewhere = home.Dir() / "elsewhere/LastFilesList.lst";
    fs::create_directories(home.Dir() / "elsewhere");
    SaveCatalogue(elsewhere, home.Dir() / "data/", rootId);
    const std::string kept = ReadAll(elsewhere);
    // The first target exists and could be read through the link; the second has not even a parent
    // folder, so the link dangles. Both must be refused with the same words.
    for (const std::string& ledTo : {elsewhere, home.Dir() / "nowhere/LastFilesList.lst"}) {
        // Removes the link itself, never what it leads to, so the catalogue kept elsewhere
        // outlives the second pass. On the first pass there may be nothing to remove, which is no
        // error. The name must be free, because create_symlink fails on one that exists.
        fs::remove(catalogue);
        fs::create_symlink(ledTo, catalogue);
        for (const bool full : {false, true}) {
            SCOPED_TRACE(ledTo + (full ? ", full" : ""));
            // The second argument tells a scheduled run from a manual one, the third asks for a
            // full backup. The full run matters here because it does not read the catalogue, and
            // so could reach the link only when writing.
            const ProbeOutcome outcome = home.Run(*control, false, full);
            EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
            EXPECT_NE(outcome.worstMessage.find(catalogue + ": es un enlace, y QuentoBackup no lee ni escribe sus "
                                                            "propios archivos a través de un enlace"),
                      std::string::npos)
                << outcome.worstMessage;
            EXPECT_FALSE(outcome.archiveOpened);
            // An assertion, because read_symlink throws when the name is no longer a link.
            // is_symlink looks at the link itself, so it also holds for the one that leads
            // nowhere.
            ASSERT_TRUE(fs::is_symlink(catalogue));
            EXPECT_EQ(fs::read_symlink(catalogue), ledTo);
        }
    }
    EXPECT_EQ(ReadAll(elsewhere), kept);
    // The run did not make the missing folder in order to write through the dangling link.
    EXPECT_FALSE(fs::exists(home.Dir() / "nowhere"));
}

TEST_F(RunSetUpTest, AProjectWithoutRootsFails) {
    auto control = home.AddProject("Empty", [](CBkProject&) {});
    const ProbeOutcome outcome = home.Run(*control);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
    EXPECT_EQ(outcome.worstMessage, "Bad configuration - select folder for backup");
}

// A private folder of the program replaced since the start (the home's or the backup folder's
// name now a link, or another user's folder): the run ends before it writes anything there, and
// its log never said that its start went well.
TEST_F(RunSetUpTest, AProgramFolderReplacedSinceTheStartEndsTheRun) {
    // Only root can give a folder to another user, which all the cases need for the folder called
    // hers.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root";
    home.Dir().WriteFile("data/a.txt", "abc");
    auto control = home.AddProject("Docs", [&](CBkProject& p) { ProbeRunHome::AddRoot(p, home.Dir() / "data"); });
    const std::string backup = home.Dir() / "Backup";
    const std::string programHome = home.Dir() / "program";
    // Lives to the end of the test, so each run below, the good one at the end included, takes
    // this folder as the program's home.
    testsupport::EnvGuard homeGuard("QUENTOBACKUP_HOME", programHome);
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can capture nothing and receive
        // the three paths as arguments.
        void (*replace)(const std::string& backup, const std::string& programHome, const std::string& hers);
        std::string said;
    };
    const Case cases[] = {
        {"LinkAtBackup", [](const std::string& b, const std::string&, const std::string& hers) { fs::create_directory_symlink(hers, b); },
         "No se hace la copia: en " + backup + " hay un enlace donde debe estar una carpeta propia del programa"},
        {"BackupOfAnotherUser", [](const std::string& b, const std::string&, const std::string&) { testsupport::MakeOthersFolder(b); },
         "No se hace la copia: la carpeta del programa " + backup + " pertenece a otro usuario"},
        {"LinkAtHome", [](const std::string&, const std::string& h, const std::string& hers) { fs::create_directory_symlink(hers, h); },
         "No se hace la copia: en " + programHome + " hay un enlace donde debe estar una carpeta propia del programa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before put at either name, so that only one of the two is wrong in
        // each case. remove_all does not follow a link: it takes the link away and leaves the
        // other user's folder behind it alone.
        fs::remove_all(backup);
        fs::remove_all(programHome);
        const std::string hers = home.Dir() / (std::string("hers-") + c.name);
        testsupport::MakeOthersFolder(hers);
        c.replace(backup, programHome, hers);
        const ProbeOutcome outcome = home.Run(*control);
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the expected words and lets more text follow.
        EXPECT_EQ(outcome.worstMessage.rfind(c.said, 0), 0u) << outcome.worstMessage;
        EXPECT_FALSE(outcome.archiveOpened);
        EXPECT_TRUE(testsupport::LeftAsShePutIt(hers));
        EXPECT_FALSE(home.Logged("Thread init - OK")) << home.Log();
        // Here the folder at the backup's own name is the other user's, so it too must be
        // untouched. In the link cases that role falls to hers alone.
        if (std::string(c.name) == "BackupOfAnotherUser") {
            EXPECT_TRUE(testsupport::LeftAsShePutIt(backup));
        }
    }
    // The last case left a link at the program's home, so both names are cleared before the run
    // that must succeed. That run comes last on purpose: it logs the very line whose absence the
    // loop checks, which shows that the loop looks for the right words.
    fs::remove_all(backup);
    fs::remove_all(programHome);
    EXPECT_EQ(home.Run(*control).result, CZkBackupThread::kResultOk) << "the folders made again serve";
    EXPECT_TRUE(home.Logged("#N#PRJ#Docs#Thread init - OK")) << home.Log();
}

// A project.cfg written by other means with a root inside another that reads it: through the outer
// root's own box, or through a folder entry below it used with its sub-folders (which the run walks
// whatever the root's box says), or by a link into it or to it. The run refuses it with the rule's
// words before it stores anything, rather than storing the inner root's files twice.
TEST_F(RunSetUpTest, NestedRootsFailBeforeAnythingIsStored) {
    home.Dir().WriteFile("data/docs/sub/a.txt", "abc");
    // One link leads into the outer root and the other to the outer root itself. As written,
    // neither path lies below data/docs, so comparing the paths as text would not find the
    // overlap.
    fs::create_directory_symlink(home.Dir() / "data/docs/sub", home.Dir() / "enlace");
    fs::create_directory_symlink(home.Dir() / "data/docs", home.Dir() / "mismo");
    struct Case {
        const char* name;
        bool outerSubFolders;
        const char* entry;  // a folder entry of the outer root, used with its sub-folders; empty: none
        const char* inner;  // the second root
    };
    // Box and LinkInside overlap because the outer root takes its sub-folders. In Entry the box is
    // off and the recursive entry sub/ brings the same folder in. LinkToIt has neither, yet both
    // roots are one folder once the link is followed.
    for (const Case& c : {Case{"Box", true, "", "data/docs/sub"}, Case{"Entry", false, "sub/", "data/docs/sub"},
                          Case{"LinkInside", true, "", "enlace"}, Case{"LinkToIt", false, "", "mismo"}}) {
        SCOPED_TRACE(c.name);
        // A project name for each case gives each its own folder under Backup, so the check at the
        // end of the loop cannot be misled by another case.
        auto control = home.AddProject(std::string("Nested") + c.name, [&](CBkProject& p) {
            CBkRootItem* outer = ProbeRunHome::AddRoot(p, home.Dir() / "data/docs", c.outerSubFolders);
            if (*c.entry) {
                auto entry = std::make_unique<CBkFolderItem>(outer);
                entry->RelativePath = c.entry;
                entry->bRecursive = true;
                // Ownership of the entry passes to the outer root, so its fields are filled in
                // before this call.
                outer->AddFolder(std::move(entry));
            }
            ProbeRunHome::AddRoot(p, home.Dir() / c.inner, true);
        });
        const ProbeOutcome outcome = home.Run(*control);
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
        // Only the start of the message and the words "dos veces" are fixed, since the text
        // between them may differ from one kind of overlap to another.
        EXPECT_TRUE(outcome.worstMessage.starts_with("Bad configuration - La ")) << outcome.worstMessage;
        EXPECT_NE(outcome.worstMessage.find("dos veces"), std::string::npos) << outcome.worstMessage;
        EXPECT_FALSE(outcome.archiveOpened);
        EXPECT_FALSE(fs::exists(home.Dir() / (std::string("Backup/Nested") + c.name))) << "nothing stored";
    }
}

TEST_F(RunSetUpTest, FolderAndBackupFolderTargetsAreNamedMadeAndMeasured) {
    home.Dir().WriteFile("data/a.txt", "abc");
    auto folderTarget = home.AddProject("Docs", [&](CBkProject& p) {
        ProbeRunHome::AddRoot(p, home.Dir() / "data");
        p.Target.iTargetType = projects::TargetType::OtherFolder;
        // Neither out nor deep exists yet, so the run has to make both levels.
        p.Target.sFolder = home.Dir() / "out/deep/";
        p.Target.bSaveLocalCopy = true;
    });
    const ProbeOutcome folder = home.Run(*folderTarget);
    EXPECT_EQ(folder.result, 0) << folder.worstMessage;
    EXPECT_TRUE(fs::is_directory(home.Dir() / "out/deep")) << "the folder and its parents are made";
    EXPECT_TRUE(folder.temporaryName.starts_with(home.Dir() / "out/deep/Docs_t")) << folder.temporaryName;
    EXPECT_TRUE(folder.temporaryName.ends_with("_$$$.zip"));
    // 1 for the folder target, whose temporary name already lies in the folder the project asked
    // for. The project without a target of its own, further down, gives 0.
    EXPECT_EQ(folder.inPlace, 1);
    EXPECT_GT(folder.targetSize, 0);
    // 2,147,483,648 bytes, which is 2 to the power of 31 and one more than a signed 32-bit number
    // can hold, hence the unsigned literal.
    EXPECT_EQ(folder.volumeSize, 0x80000000u);
    EXPECT_EQ(folder.shortfall, 0u);
    EXPECT_TRUE(home.Logged("#D#PRJ#Docs#Files in disk set - 1/1"));
    // The slash operator binds tighter than the plus, so the closing bracket is joined to the path
    // first and the log's prefix is put before the result.
    EXPECT_TRUE(home.Logged("#N#PRJ#Docs#Target Type - Folder(2), [" + home.Dir() / "out/deep/]"));

    // No target is set, so the archive goes to the project's own folder under Backup. The
    // temporary and the final name lie in that same folder and differ after the project's name: _t
    // for the first, _m for the second.
    auto local = home.AddProject("Mail", [&](CBkProject& p) { ProbeRunHome::AddRoot(p, home.Dir() / "data"); });
    const ProbeOutcome backup = home.Run(*local);
    EXPECT_EQ(backup.result, 0) << backup.worstMessage;
    EXPECT_TRUE(backup.temporaryName.starts_with(home.Dir() / "Backup/Mail/Mail_t")) << backup.temporaryName;
    EXPECT_TRUE(backup.finalName.starts_with(home.Dir() / "Backup/Mail/Mail_m")) << backup.finalName;
    EXPECT_EQ(backup.inPlace, 0);

    // A folder that cannot be made ends the run.
    home.Dir().WriteFile("blocker", "a file where a folder should be");
    // The path runs through a plain file, so making the folder fails for root too, which a folder
    // closed by its permissions would not ensure.
    auto blocked = home.AddProject("Blocked", [&](CBkProject& p) {
        ProbeRunHome::AddRoot(p, home.Dir() / "data");
        p.Target.iTargetType = projects::TargetType::OtherFolder;
        p.Target.sFolder = home.Dir() / "blocker/sub/";
    });
    const ProbeOutcome failed = home.Run(*blocked);
    EXPECT_EQ(failed.result, CZkBackupThread::kResultFailed);
    EXPECT_EQ(failed.worstMessage, "Failed create target folder [" + home.Dir() / "blocker/sub/]");
}

// A removable disk that is not in its drive (nothing mounted where the project expects it) ends the
// run before anything is written.
TEST_F(RunSetUpTest, ARemovableDiskTargetWithoutItsDiskEndsTheRun) {
    home.Dir().WriteFile("data/a.txt", "abc");
    const std::string drive = home.Dir() / "usb";
    // The folder exists but nothing is mounted on it. The run must tell the two apart, or it would
    // fill the disk that holds the mount point.
    fs::create_directories(drive);
    auto project = home.AddProject("Usb", [&](CBkProject& p) {
        ProbeRunHome::AddRoot(p, home.Dir() / "data");
        p.Target.iTargetType = projects::TargetType::RemovableDrive;
        p.Target.drive.Drive = drive;
        p.Target.drive.DriveType = platform::DriveType::Removable;
    });
    const ProbeOutcome outcome = home.Run(*project);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
    EXPECT_EQ(outcome.worstMessage, "Target disk [" + drive + "] is absent!");
    EXPECT_TRUE(fs::is_empty(drive)) << "nothing written where the disk should be";
}

// A disc burned from a temporary archive, in a recorder that stands for a real writer.
class DiscTargetTest : public RunSetUpTest {
protected:
    // The fixture's order matters: the drive is configured before the project that targets it is
    // added, and the project's drive, the configured one and a recorder address all carry the same
    // name, /dev/sr0.
    void SetUp() override {
        recorder = std::make_shared<testsupport::FakeDiscRecorder>();
        home.starter.recorder = recorder;
        // The wanted recorder is the second one, so a run that simply took the first address would
        // not find the project's drive.
        home.starter.recorderAddresses = {"/dev/sr1", "/dev/sr0"};
        home.Dir().WriteFile("data/a.txt", "abc");
        // The configured drives are what a project's target drive is chosen from.
        CDiskDrive writer;
        writer.Drive = "/dev/sr0";
        writer.DriveType = platform::DriveType::CdRom;
        writer.AutoDetectOff = 1;
        // With detection off, the list holds just the drive set here, whatever drives the machine
        // running the tests has.
        home.Config().bEnableAutoDetectDrives = 0;
        home.Config().DiskDrives = {writer};
        control = home.AddProject("Disc", [&](CBkProject& p) {
            ProbeRunHome::AddRoot(p, home.Dir() / "data");
            p.Target.iTargetType = projects::TargetType::RemovableDrive;
            p.Target.drive.Drive = "/dev/sr0";
            p.Target.drive.DriveType = platform::DriveType::CdRom;
        });
        // The prompter serves the whole process, so the one it replaces is kept for TearDown to
        // put back. This one has no answers prepared.
        previousPrompter = platform::ui::InstallPrompter(prompter);
    }
    void TearDown() override {
        platform::ui::InstallPrompter(previousPrompter);
        // Ends a job that a failed test may have left running on the fake recorder.
        recorder->EndJob();
    }
    // Both sizes are in blocks. Free space equal to the capacity stands for a blank disc, and 0
    // for one with no room left.
    void Insert(platform::DiscMediaType type, uint32_t capacityBlocks, uint32_t freeBlocks) {
        recorder->mediaType = type;
        recorder->capacity = capacityBlocks;
        recorder->freeSpace = freeBlocks;
    }
    // Runs while the erase, when one starts, is let end.
    ProbeOutcome RunLettingEraseEnd(bool scheduled) {
        // Read before the thread and the run begin, so an erase started by this run is sure to
        // count as a new start. The thread holds its own copy.
        const int before = recorder->Starts();
        std::thread eraser([&, before] {
            if (testsupport::WaitFor([&] { return recorder->Starts() > before || done; }, std::chrono::seconds(60)))
                recorder->EndJob();
        });
        ProbeOutcome outcome = home.Run(*control, scheduled);
        // Must come before the join: when the run starts no erase, this flag is what ends the
        // thread's wait, which would otherwise last the full 60 seconds.
        done = true;
        eraser.join();
        return outcome;
    }

    std::shared_ptr<testsupport::FakeDiscRecorder> recorder;
    std::shared_ptr<platform::ui::UnattendedPrompter> prompter = std::make_shared<platform::ui::UnattendedPrompter>();
    std::shared_ptr<platform::ui::Prompter> previousPrompter;
    std::shared_ptr<CBkRunControl> control;
    // Stays true after a run. A test that runs again and expects an erase has to set it to false
    // first, or the thread stops waiting at once and ends the job before the erase has begun.
    std::atomic<bool> done{false};
};

constexpr uint32_t kDvdBlocks = 2295104;  // 4,700,372,992 bytes

TEST_F(DiscTargetTest, ABlankDiscIsSizedAndTheArchiveWaitsInTheTemporaryFolder) {
    Insert(platform::DiscMediaType::DvdR, kDvdBlocks, kDvdBlocks);
    const ProbeOutcome outcome = RunLettingEraseEnd(true);
    EXPECT_EQ(outcome.result, 0) << outcome.worstMessage;
    EXPECT_TRUE(outcome.temporaryName.starts_with(home.Dir() / "Temp/$QuentoBackup/Disc_t")) << outcome.temporaryName;
    EXPECT_TRUE(outcome.finalName.starts_with("/dev/sr0/Disc/Disc_m")) << outcome.finalName;
    // Three volumes of 1,563,870,464 bytes make 4,691,611,392, which leaves 8,761,600 of the
    // disc's 4,700,372,992 bytes unused. Two volumes of the size a folder target gets would hold
    // only 4,294,967,296.
    EXPECT_EQ(outcome.volumesPerDisk, 3);
    EXPECT_EQ(outcome.firstDiskVolumes, 3);
    EXPECT_EQ(outcome.volumeSize, 1563870464u);
    // A blank disc needs no erase, so the run started no job of that kind on the recorder.
    EXPECT_EQ(recorder->Starts(), 0);
    EXPECT_TRUE(home.Logged("#N#PRJ#Disc#CD/DVD drive detected [/dev/sr0]"));
    EXPECT_TRUE(home.Logged("#D#PRJ#Disc#Files in disk set - 3/3"));
}

// Once the burning is done the recorder is free for other programs: the mail and the power-off wait
// that may follow do not hold it.
TEST_F(DiscTargetTest, TheRecorderIsFreeBeforeTheNotices) {
    Insert(platform::DiscMediaType::DvdR, kDvdBlocks, kDvdBlocks);
    // Starts at a value the check cannot accept, so the test also fails if the hook is never
    // called.
    long heldByOthers = -1;
    home.starter.beforeNotices = [&](testsupport::ProbeRun&) { heldByOthers = recorder.use_count() - 2; };  // the test and its starter
    const ProbeOutcome outcome = RunLettingEraseEnd(true);
    // The hook refers to a local variable of this test, so it is taken out before that variable
    // goes away.
    home.starter.beforeNotices = {};
    EXPECT_EQ(outcome.result, 0) << outcome.worstMessage;
    EXPECT_EQ(heldByOthers, 0);
}

TEST_F(DiscTargetTest, MissingRecorderOrDiscEndsTheRun) {
    // The drive is still configured, but no recorder answers at its address. The second half has
    // the recorder in place and no disc ready, and must give a different message.
    home.starter.recorderAddresses = {"/dev/sr1"};
    ProbeOutcome outcome = RunLettingEraseEnd(false);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
    EXPECT_EQ(outcome.worstMessage, "Target drive [/dev/sr0] is absent!");

    home.starter.recorderAddresses = {"/dev/sr0"};
    recorder->ready = false;
    outcome = RunLettingEraseEnd(false);
    EXPECT_EQ(outcome.worstMessage, "No writable disk in target drive [/dev/sr0]!");
}

struct DiscEraseCase {
    const char* what;
    // Cast to projects::EraseDisk by the test: 0 asks, 1 always erases, 2 never does, as the cases
    // show.
    int32_t eraseSetting;
    bool scheduled;
    platform::DiscMediaType type;
    uint32_t freeBlocks;
    // What the prompter will reply. Their number is also how many times the question must be
    // asked, so an empty list means that it must not appear.
    std::vector<platform::ui::Answer> answers;
    int32_t result;
    int erases;
    const char* logged;
};

TEST_F(DiscTargetTest, EraseFollowsTheSettingTheRunKindAndTheAnswer) {
    using platform::ui::Answer;
    const std::string question = "Borrar USB [/dev/sr0]?";
    // Each disc is full, so the outcome rests on the setting, the run kind, the disc type and the
    // answer. With the setting on ask, a scheduled run cannot put the question: it fails on DVD+RW
    // but goes on with DVD-RW, leaving the disc as it is. In a manual run, No carries on without
    // erasing, while Cancel ends the run as cancelled.
    const DiscEraseCase cases[] = {
        {"scheduled DVD+RW, ask: fails instead of formatting", 0, true, platform::DiscMediaType::DvdPlusRw, 0, {},
         CZkBackupThread::kResultFailed, 0,
         "#E#PRJ#Disc#Disc in target drive [/dev/sr0] must be erased or formatted, but the run is unattended"},
        {"scheduled DVD+RW, always: formats", 1, true, platform::DiscMediaType::DvdPlusRw, 0, {}, 0, 1,
         "#N#PRJ#Disc#Success - Erasing disk [/dev/sr0]"},
        {"scheduled DVD-RW with data, ask: left alone", 0, true, platform::DiscMediaType::DvdRwSequential, 0, {}, 0,
         0, "#N#PRJ#Disc#Target disk free space - 0 bytes (0 bytes)]"},
        {"manual DVD+RW, answer No", 0, false, platform::DiscMediaType::DvdPlusRw, 0, {Answer::No}, 0, 0,
         "#N#PRJ#Disc#User Answer - No [Borrar USB [/dev/sr0]?]"},
        {"manual DVD+RW, answer Yes", 0, false, platform::DiscMediaType::DvdPlusRw, 0, {Answer::Yes}, 0, 1,
         "#N#PRJ#Disc#User Answer - Yes [Borrar USB [/dev/sr0]?]"},
        {"manual DVD+RW, answer Cancel", 0, false, platform::DiscMediaType::DvdPlusRw, 0, {Answer::Cancel},
         CZkBackupThread::kResultCancelled, 0, "#W#PRJ#Disc#User Answer - Cancel [Borrar USB [/dev/sr0]?]"},
        {"manual DVD+RW, never", 2, false, platform::DiscMediaType::DvdPlusRw, 0, {}, 0, 0,
         "#N#PRJ#Disc#Target Type - CD/DVD Disk(0), CD/DVD(5), [/dev/sr0]"},
    };
    for (const DiscEraseCase& c : cases) {
        SCOPED_TRACE(c.what);
        home.Config().iEraseDisk = static_cast<projects::EraseDisk>(c.eraseSetting);
        home.Manager().ApplyConfiguration(false);
        Insert(c.type, kDvdBlocks, c.freeBlocks);
        // Ends a job left over from the case before, so that each case begins with an idle
        // recorder.
        recorder->EndJob();
        // The recorder serves all the cases and its count keeps growing, so a case is judged by
        // the difference.
        const int startsBefore = recorder->Starts();
        // A new prompter for each case brings its own answers and an empty record of questions.
        // The one that InstallPrompter returns is dropped here, because TearDown restores the one
        // kept by SetUp.
        prompter = std::make_shared<platform::ui::UnattendedPrompter>(c.answers);
        platform::ui::InstallPrompter(prompter);
        done = false;
        const ProbeOutcome outcome = RunLettingEraseEnd(c.scheduled);
        EXPECT_EQ(outcome.result, c.result) << outcome.worstMessage;
        EXPECT_EQ(recorder->Starts() - startsBefore, c.erases);
        const std::vector<platform::ui::Prompt> asked = prompter->Asked();
        // Counts this question alone among the prompts: once for a case with one answer, and not
        // at all for a scheduled run or a setting that decides by itself.
        EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [&](const auto& p) { return p.text == question; }),
                  static_cast<long>(c.answers.size()));
        if (!c.answers.empty()) {
            EXPECT_EQ(prompter->Asked()[0].text, question);
            EXPECT_EQ(prompter->Asked()[0].buttons, platform::ui::Buttons::YesNoCancel);
        }
        EXPECT_TRUE(home.Logged(c.logged)) << home.Log();
    }
}

}  // namespace
