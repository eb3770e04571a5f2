// A run's writing and placing stages where 7z or xorriso checks what they wrote: chains of runs,
// files that vanish, change or cannot be stored, disks asked for one by one, a burned disc.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/PathText.h"
#include "common/ScrambleKey.h"
#include "platform/core/Thread.h"
#include "platform/ui/Prompter.h"
#include "platform/zip/ArchiveAddAhead.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "platform/burn/LibburnRecorder.h"
#include "tests/engine/run/WriteAndPlaceTest.h"
#include "tests/engine/run/WritingRun.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FileHolder.h"
#include "tests/support/LoopMount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using testsupport::Outcome;
using testsupport::RemovableDiskTest;
using testsupport::WriteAndPlaceTest;
using testsupport::WritingRun;
using testsupport::WritingSetup;
namespace fs = std::filesystem;

namespace {

// A chain of runs into both kinds of folder, with both kinds of encryption: each archive holds the
// bytes each new or changed file had at its run, and only those.
struct PlaceChainCase {
    projects::TargetType targetType;
    bool strong;
};

class RunChainTest : public WriteAndPlaceTest, public ::testing::WithParamInterface<PlaceChainCase> {};

TEST_P(RunChainTest, FullThenIncrementalThenDifferentialRuns) {
    const PlaceChainCase c = GetParam();
    {
        m_project->Target.iTargetType = c.targetType;
        m_project->bStrongEncryption = c.strong;
        ASSERT_TRUE(m_project->SetPassword("s3cret pass"));
        Write("a.txt", "first version of a");
        Write("sub/b.bin", Noise(300000, 1));
        Write("empty.txt", "");

        Outcome first = RunOnce({}, true);
        ASSERT_EQ(first.result, 0) << first.log;
        EXPECT_EQ(first.errors, 0) << first.log;
        std::vector<std::string> archives = Archives();
        ASSERT_EQ(archives.size(), 1u);
        ExpectArchiveHolds(TargetFolder() + archives[0], m_content, "s3cret pass");
        const std::string afterFull = ReadCatalogue();
        EXPECT_NE(afterFull.find("\"empty.txt\""), std::string::npos);

        const std::string a = Write("a.txt", "second version of a, longer");
        Outcome second = RunOnce({});
        ASSERT_EQ(second.result, 0) << second.log;
        archives = Archives();
        ASSERT_EQ(archives.size(), 2u);
        ExpectArchiveHolds(TargetFolder() + archives[1], {{"a.txt", "second version of a, longer"}}, "s3cret pass");
        EXPECT_NE(ReadCatalogue(), afterFull);

        // a differential run stores what changed since the catalogue it keeps
        m_project->PrjType = projects::BackupType::Differential;
        const std::string beforeDifferential = ReadCatalogue();
        Write("sub/c.txt", "new in the differential");
        Outcome third = RunOnce({});
        ASSERT_EQ(third.result, 0) << third.log;
        archives = Archives();
        ASSERT_EQ(archives.size(), 3u);
        ExpectArchiveHolds(TargetFolder() + archives[2], {{"sub/c.txt", "new in the differential"}}, "s3cret pass");
        EXPECT_EQ(ReadCatalogue(), beforeDifferential);
        ExpectNoTemporaryFiles();

        // every entry is encrypted, the extra entries too
        platform::ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(TargetFolder() + archives[0]));
        for (uint64_t i = 0; i < archive.ArchiveGetEntryCount(); ++i) {
            platform::ArchiveEntryInfo info;
            ASSERT_TRUE(archive.ArchiveGetEntryInfo(info, i));
            EXPECT_EQ(info.IsEncrypted(), !info.IsDirectory()) << info.GetName();
            if (!info.IsDirectory() && info.m_uUncomprSize > 0) {
                EXPECT_EQ(info.m_encryptionMethod, c.strong ? platform::ArchiveEncryption::aes256
                                                             : platform::ArchiveEncryption::traditional)
                    << info.GetName();
            }
        }

        if (c.targetType == projects::TargetType::BackupFolder) {
            std::shared_ptr<CBkProjectArchives> group = m_owner.index->GetProject("Docs", false);
            ASSERT_TRUE(group);
            EXPECT_EQ(group->GetArchives().size(), 3u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RunChainTest,
                         ::testing::Values(PlaceChainCase{projects::TargetType::BackupFolder, true},
                                           PlaceChainCase{projects::TargetType::OtherFolder, false}));

TEST_F(WriteAndPlaceTest, VanishedFilesAloneStillMakeAnArchiveAndReplaceTheCatalogue) {
    Write("a.txt", "a");
    const std::string b = Write("b.txt", "b");
    ASSERT_EQ(RunOnce({}).result, 0);
    fs::remove(b);
    const Outcome second = RunOnce({});
    ASSERT_EQ(second.result, 0) << second.log;
    const std::vector<std::string> archives = Archives();
    ASSERT_EQ(archives.size(), 2u);
    ExpectArchiveHolds(TargetFolder() + archives[1], {}, "");
    EXPECT_EQ(ReadCatalogue().find("\"b.txt\""), std::string::npos);
}

// The catalogue put in the project's folder is the one stored in the archive, byte for byte, also
// when it is larger than the blocks it is copied in.
TEST_F(WriteAndPlaceTest, TheProjectsCatalogueIsTheArchivedOneWhole) {
    for (int i = 0; i < 5000; ++i)
        m_dir.WriteFile("src/sub/a file with a long enough name " + std::to_string(i) + ".txt", "x");
    ASSERT_EQ(RunOnce({}).result, 0);
    const std::vector<std::string> archives = Archives();
    ASSERT_EQ(archives.size(), 1u);
    const std::string out = m_dir / "extracted";
    std::string output;
    ASSERT_EQ(testsupport::RunProgram({"7z", "e", "-y", "-o" + out, TargetFolder() + archives[0], "LastFilesList.lst"},
                                      &output),
              0)
        << output;
    std::ifstream in(out + "/LastFilesList.lst", std::ios::binary);
    const std::string archived(std::istreambuf_iterator<char>(in), {});
    EXPECT_GT(archived.size(), 512u * 1024u);
    EXPECT_TRUE(archived == ReadCatalogue()) << archived.size() << " bytes archived, " << ReadCatalogue().size() << " placed";
    ExpectNoTemporaryFiles();
}

// One file alone larger than an archive may be no longer fails every run of its project: it is
// left out with a warning, and the rest is stored.
TEST_F(WriteAndPlaceTest, AFileLargerThanAnArchiveMayBeIsLeftOutAndTheRestStored) {
    Write("small.txt", "small");
    const std::string big = Write("big.img", "");
    fs::resize_file(big, 12ull << 30);  // sparse: no disk space, no time
    fs::last_write_time(big, fs::file_time_type::clock::now() + std::chrono::seconds(++m_clock));
    const Outcome outcome = RunOnce({});
    ASSERT_EQ(outcome.result, 0) << outcome.log;
    EXPECT_EQ(outcome.warnings, 1) << outcome.log;
    EXPECT_NE(outcome.log.find("left out [" + big + "]"), std::string::npos) << outcome.log;
    EXPECT_EQ(ReadCatalogue().find("\"big.img\""), std::string::npos) << "tried again by the next run";
    ExpectArchiveHolds(TargetFolder() + Archives().back(), {{"small.txt", "small"}}, "");
}

// A changed file that cannot be read keeps the record of its stored version; a new one that cannot
// be read is left out, so that the next run tries it again.
TEST_F(WriteAndPlaceTest, AFileThatCannotBeStoredKeepsItsOlderRecord) {
    const std::string a = Write("a.txt", "first version");
    ASSERT_EQ(RunOnce({}).result, 0);
    const std::string before = ReadCatalogue();
    const size_t line = before.find("\"a.txt\"");
    ASSERT_NE(line, std::string::npos);
    const std::string aRecord = before.substr(line, before.find('\n', line) - line);

    Write("a.txt", "second version, held by another program");
    const std::string fresh = Write("fresh.txt", "new and held");
    Write("ok.txt", "stored");
    testsupport::FileHolder holdA(a, true);
    testsupport::FileHolder holdFresh(fresh, true);
    const Outcome outcome = RunOnce({});
    ASSERT_EQ(outcome.result, 0) << outcome.log;
    EXPECT_EQ(outcome.errors, 4) << outcome.log;  // two lines for each file
    EXPECT_NE(outcome.log.find("Error al copiar archiv [" + a + "]"), std::string::npos) << outcome.log;
    const std::string after = ReadCatalogue();
    EXPECT_NE(after.find(aRecord), std::string::npos) << after;
    EXPECT_EQ(after.find("\"fresh.txt\""), std::string::npos) << after;
    EXPECT_NE(after.find("\"ok.txt\""), std::string::npos) << after;
    const std::vector<std::string> archives = Archives();
    ASSERT_EQ(archives.size(), 2u);
    ExpectArchiveHolds(TargetFolder() + archives[1], {{"ok.txt", "stored"}}, "");
}

// A file changed after the tree was read, before it is stored: it is stored as it is then, or, when
// it can no longer be opened as a regular file free of write locks, reported with the reason and left
// out; the other files are stored either way.
TEST_F(WriteAndPlaceTest, AFileChangedBeforeItIsStoredIsStoredAsItIsOrReported) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path, std::unique_ptr<testsupport::FileHolder>& holder)> change;
        std::string stored;   // its content in the archive, when it is stored
        std::string message;  // else the reason logged, with {} for its path
    };
    const std::string content(6000, 'c');  // longer than the open test reads
    const Case cases[] = {
        {"shrunk", [](const std::string& p, auto&) { std::ofstream(p, std::ios::binary | std::ios::trunc) << "short"; },
         "short", ""},
        {"grown",
         [&](const std::string& p, auto&) { std::ofstream(p, std::ios::binary | std::ios::app) << content; },
         content + content, ""},
        {"vanished", [](const std::string& p, auto&) { fs::remove(p); }, "",
         "No se guarda [{}]: cambió desde que se seleccionó (ya no existe)"},
        {"locked", [](const std::string& p, auto& holder) { holder = std::make_unique<testsupport::FileHolder>(p, true); },
         "", "No se peude abrir,Error (16), [{}] abrir {}: otro programa lo tiene bloqueado para escribir"},
        {"fifo",
         [](const std::string& p, auto&) {
             fs::remove(p);
             ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
         },
         "", "No se guarda [{}]: cambió desde que se seleccionó (ya no es un archivo normal)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(++n);
        m_content.clear();
        const std::string first = Write("c" + tag + "-1.txt", "first of run " + tag);
        const std::string changed = Write("c" + tag + "-2.txt", content);
        const std::string last = Write("c" + tag + "-3.txt", "last of run " + tag);
        std::unique_ptr<testsupport::FileHolder> holder;
        WritingSetup setup;
        setup.afterOpen = [&](WritingRun&) { c.change(changed, holder); };
        const Outcome outcome = RunOnce(setup, true);
        holder.reset();
        ExpectThreeFileRun(outcome, "c" + tag, tag, c.stored, c.message);
        for (const std::string& path : {first, changed, last})
            fs::remove(path);
    }
}

// More files than the run tests ahead of the one it stores, a few of them changed after the tree was
// read: each stored file holds its own bytes, and each that cannot be stored is reported by its own
// path, in the order of the files, however far round the ring of tests ahead it came.
TEST_F(WriteAndPlaceTest, FilesTestedAheadAreStoredEachWithItsOwnBytes) {
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        const std::string name = (i % 2 ? "sub/" : "") + std::string("m") + std::to_string(i) + ".txt";
        paths.push_back(Write(name, "file " + std::to_string(i) + std::string(static_cast<size_t>(i * 31 % 5000), 'x')));
    }
    std::unique_ptr<testsupport::FileHolder> holder;
    WritingSetup setup;
    std::vector<std::string> storeOrder;  // the files' names as the run takes them
    setup.beforeStore = [&](WritingRun&, const CBkFileEntry& entry) { storeOrder.push_back(entry.FileName); };
    setup.afterOpen = [&](WritingRun&) {
        fs::remove(paths[40]);
        holder = std::make_unique<testsupport::FileHolder>(paths[150], true);
        fs::remove(paths[230]);
        ASSERT_EQ(mkfifo(paths[230].c_str(), 0644), 0);
        std::ofstream(paths[260], std::ios::binary | std::ios::trunc) << "shorter";
    };
    const Outcome outcome = RunOnce(setup, true);
    holder.reset();
    ASSERT_EQ(outcome.result, 0) << outcome.log;
    EXPECT_EQ(outcome.errors, 2) << outcome.log;    // two lines for the file that could not be read
    // one for each file no longer there to be stored, and one for the file cut since (it may be less
    // than one whole version)
    EXPECT_EQ(outcome.warnings, 3) << outcome.log;
    std::map<std::string, std::string> expected = m_content;
    std::vector<std::pair<size_t, std::string>> reported;  // (where in the log, file) of those not stored
    for (const int i : {40, 150, 230}) {
        const size_t at = outcome.log.find((i == 150 ? "Error al copiar archiv [" : "No se guarda [") + paths[i] + "]");
        EXPECT_NE(at, std::string::npos) << i;
        reported.emplace_back(at, fs::path(paths[i]).filename().string());
        expected.erase(fs::relative(paths[i], m_dir / "src").string());
    }
    std::sort(reported.begin(), reported.end());
    std::vector<std::string> inLogOrder;
    for (const auto& item : reported)
        inLogOrder.push_back(item.second);
    std::vector<std::string> inRunOrder;
    for (const std::string& name : storeOrder) {
        if (std::find(inLogOrder.begin(), inLogOrder.end(), name) != inLogOrder.end())
            inRunOrder.push_back(name);
    }
    EXPECT_EQ(inLogOrder, inRunOrder) << "each reported as the run came to it";
    expected[fs::relative(paths[260], m_dir / "src").string()] = "shorter";
    ExpectArchiveHolds(TargetFolder() + Archives().back(), expected, "");
    ExpectNoTemporaryFiles();
}

// A file changed after its open test was made ahead, before it is stored (while the files before it
// are stored, or a disk is changed): a file the test did not read whole is stored as it is when
// stored, never its old head with its new rest, and one write-locked by then is reported; a file
// the test read whole (its head; with workers to compress ahead, any small file) is stored as the
// test read it.
TEST_F(WriteAndPlaceTest, AFileChangedAfterItsTestAheadIsStoredAtOneTimeOrReported) {
    struct Case {
        const char* name;
        std::string before;
        std::function<void(const std::string& path, std::unique_ptr<testsupport::FileHolder>& holder)> change;
        std::string stored;   // its content in the archive, when it is stored
        std::string message;  // else the reason logged, with {} for its path
    };
    // longer than the open test reads, and than the files read and compressed ahead
    const std::string longer(platform::ArchiveAddAhead::kLargerFile + 1000, 'o');
    const std::string rewritten(platform::ArchiveAddAhead::kLargerFile + 1000, 'n');
    // longer than the head, and read whole with its test when workers compress ahead
    const std::string small(6000, 's');
    const bool readAhead = platform::UsableCores() > 1;
    const auto rewrite = [](const std::string& text) {
        return [text](const std::string& p, auto&) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; };
    };
    const Case cases[] = {
        {"rewritten in place", longer, rewrite(rewritten), rewritten, ""},
        {"shrunk", longer, rewrite("short"), "short", ""},
        {"locked", longer,
         [](const std::string& p, auto& holder) { holder = std::make_unique<testsupport::FileHolder>(p, true); }, "",
         "No se peude abrir,Error (16), [{}] abrir {}: otro programa lo tiene bloqueado para escribir"},
        {"read whole, then rewritten", "small", rewrite("changed after its test"), "small", ""},
        {"small, then rewritten", small, rewrite("changed after its test"), readAhead ? small : "changed after its test",
         ""},
        {"small, then locked", small,
         [](const std::string& p, auto& holder) { holder = std::make_unique<testsupport::FileHolder>(p, true); },
         readAhead ? small : "",
         readAhead ? "" : "No se peude abrir,Error (16), [{}] abrir {}: otro programa lo tiene bloqueado para escribir"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(++n);
        m_content.clear();
        const std::string first = Write("a" + tag + "-1.txt", "first of run " + tag);
        const std::string changed = Write("a" + tag + "-2.txt", c.before);
        const std::string last = Write("a" + tag + "-3.txt", "last of run " + tag);
        std::unique_ptr<testsupport::FileHolder> holder;
        bool testedAhead = false;
        WritingSetup setup;
        setup.beforeStore = [&](WritingRun& run, const CBkFileEntry& entry) {
            if (entry.FileName != "a" + tag + "-2.txt")
                return;
            testedAhead = run.TestedAhead();
            c.change(changed, holder);
        };
        const Outcome outcome = RunOnce(setup, true);
        holder.reset();
        EXPECT_TRUE(testedAhead);
        ExpectThreeFileRun(outcome, "a" + tag, tag, c.stored, c.message);
        for (const std::string& path : {first, changed, last})
            fs::remove(path);
    }
}

TEST_F(RemovableDiskTest, AnAttendedRunAsksForEachNextDisk) {
    auto prompter = std::make_shared<platform::ui::UnattendedPrompter>();
    auto previous = platform::ui::InstallPrompter(prompter);
    int newDisks = 0;
    // Each full disk is taken out (its parts go to the shelf) and an empty one put in.
    fs::create_directories(m_dir / "shelf");
    const auto changeDisk = [&](WritingRun&) {
        ++newDisks;
        for (const auto& item : fs::directory_iterator(TargetFolder()))
            if (item.path().filename().string().starts_with("Docs_i"))
                fs::rename(item.path(), m_dir / "shelf" / item.path().filename());
    };
    const Outcome outcome = RunOnce(Disks(), true, ExecutionType::Manual, changeDisk);
    platform::ui::InstallPrompter(previous);
    for (const auto& item : fs::directory_iterator(m_dir / "shelf"))
        fs::rename(item.path(), TargetFolder() + item.path().filename().string());
    ASSERT_EQ(outcome.result, 0) << outcome.log;
    const std::vector<platform::ui::Prompt> asked = prompter->Asked();
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, "Please, insert disk 2");
    EXPECT_EQ(asked[0].caption, "Confirmation");
    EXPECT_EQ(asked[1].text, "Please, insert disk 3");
    EXPECT_EQ(newDisks, static_cast<int>(asked.size()));
    EXPECT_NE(outcome.log.find("User Answer - OK [Please, insert disk 2]"), std::string::npos) << outcome.log;
    // every part under its final name: the split archive opens and holds the files
    const std::string final = TargetFolder() + "Docs_i12-12-2026_20#30#10.zip";
    EXPECT_TRUE(fs::exists(common::ChangeFileExt(final, ".z01")));
    ExpectArchiveHolds(final, m_content, "");
    ExpectNoTemporaryFiles();
}

// A disc target: the archive waits in the temporary folder and is burned to libburn's file drive.
class BurnedArchiveTest : public WriteAndPlaceTest {
protected:
    void SetUp() override {
        WriteAndPlaceTest::SetUp();
        if (!testsupport::HasProgram("xorriso"))
            GTEST_SKIP() << "xorriso is needed (scripts/install-deps.sh)";
        m_project->Target.iTargetType = projects::TargetType::RemovableDrive;
        m_project->Target.drive.DriveType = platform::DriveType::CdRom;
        fs::create_directories(m_dir / "staging");
        Write("a.txt", "on the disc");
    }
    WritingSetup Disc(const std::string& address) {
        WritingSetup setup;
        setup.targetFolder = m_dir / "staging/";
        setup.archiveName = "Docs_f12-12-2026_20#30#00.zip";
        setup.recorder = std::make_shared<platform::LibburnRecorder>(
            std::vector<platform::DiscDevice>{{address, "File drive"}}, address);
        return setup;
    }
    void ExpectStagingEmpty() { EXPECT_TRUE(fs::is_empty(m_dir / "staging")); }
};

TEST_F(BurnedArchiveTest, TheArchiveIsBurnedUnderItsFinalName) {
    WritingSetup setup = Disc("stdio:" + m_dir / "disc.iso");
    setup.discFreeSpace = 10485760;  // what stays free is below 10 MB: the disc is closed
    const Outcome outcome = RunOnce(setup, true, ExecutionType::Scheduled);
    ASSERT_EQ(outcome.result, 0) << outcome.log;
    EXPECT_NE(outcome.log.find("Success - CD/DVD Burn: Silent=Yes; Finalize=Yes"), std::string::npos) << outcome.log;
    std::string listing;
    ASSERT_EQ(testsupport::RunProgram({"xorriso", "-indev", m_dir / "disc.iso", "-find", "/", "-type", "f"}, &listing), 0);
    EXPECT_NE(listing.find("'/Docs_f12-12-2026_20#30#00.zip'"), std::string::npos) << listing;
    ExpectStagingEmpty();
    EXPECT_TRUE(fs::exists(Catalogue()));
}

TEST_F(BurnedArchiveTest, ABurnThatFailsInAnUnattendedRunFailsTheRun) {
    // a drive without a disc; an unattended run does not ask for another
    const Outcome outcome = RunOnce(Disc("stdio:"), true, ExecutionType::Scheduled);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << outcome.log;
    EXPECT_NE(outcome.worstMessage.find("a la Unidad Extra."), std::string::npos) << outcome.worstMessage;
    EXPECT_EQ(outcome.log.find("Message Box"), std::string::npos) << outcome.log;
    EXPECT_FALSE(fs::exists(Catalogue()));
    ExpectStagingEmpty();
}

}  // namespace
