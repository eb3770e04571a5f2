#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/PathText.h"
#include "common/ScrambleKey.h"
#include "platform/ui/Prompter.h"
#include "projects/archives/CBkArchiveEntry.h"
#include "projects/archives/CBkProjectArchives.h"
#include "platform/burn/LibburnRecorder.h"
#include "tests/engine/run/WritingRun.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FileHolder.h"
#include "tests/support/LoopMount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using testsupport::WritingRun;
using testsupport::WritingSetup;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    int32_t result = 1;
    int errors = 0;
    int warnings = 0;
    std::string worstMessage;
    std::string log;
};

class WriteAndPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "home/Projects/Docs");
        ASSERT_TRUE(ScrambleKey::Load(m_dir / "home"));
        fs::create_directories(m_dir / "src/sub");
        fs::create_directories(m_dir / "target");
        m_owner.config.BackupFolder = m_dir / "home/Backup/";
        fs::create_directories(m_owner.config.BackupFolder + "Docs");
        ASSERT_TRUE(m_owner.log.Open(m_dir / "home/backup.log"));
        m_owner.index = std::make_unique<CBkArchiveIndex>(&m_owner.config);
        m_owner.index->Load();
        m_project = std::make_unique<CBkProject>(m_dir / "home/Projects/Docs", &m_owner);
        auto root = std::make_unique<CBkRootItem>(m_project.get());
        ASSERT_TRUE(root->SetRootPath(m_dir / "src/"));
        m_project->AddRoot(std::move(root));
        m_project->Actions.bOnErrorEMail = false;
        m_project->Target.iTargetType = projects::TargetType::OtherFolder;
        ASSERT_TRUE(m_project->Save());
        m_control = std::make_shared<CBkRunControl>(std::make_unique<CBkProject>(*m_project), nullptr);
    }

    std::string Write(const std::string& relative, const std::string& content) {
        const std::string path = m_dir.WriteFile("src/" + relative, content);
        // a new second for every version, so that the change test sees it
        fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(++m_clock));
        m_content[relative] = content;
        return path;
    }
    static std::string Noise(size_t size, unsigned seed) {
        std::string text(size, '\0');
        std::mt19937 random(seed);
        for (char& c : text)
            c = static_cast<char>(random());
        return text;
    }

    std::string TargetFolder() const {
        return m_project->Target.iTargetType == projects::TargetType::BackupFolder ? m_owner.config.BackupFolder + "Docs/"
                                                                                : m_dir / "target/";
    }
    std::string Catalogue() const { return m_dir / "home/Projects/Docs/LastFilesList.lst"; }
    std::string ReadCatalogue() const {
        std::ifstream in(Catalogue(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Outcome RunOnce(WritingSetup setup, bool full = false, ExecutionType type = ExecutionType::Manual,
                    std::function<void(WritingRun&)> onNewDisk = {},
                    std::function<void(WritingRun&, size_t)> afterStore = {}) {
        if (setup.targetFolder.empty())
            setup.targetFolder = TargetFolder();
        if (setup.archiveName.empty())
            setup.archiveName = "Docs_i12-12-2026_20#30#" + std::to_string(10 + m_runs) + ".zip";
        ++m_runs;
        WritingRun run(std::move(setup));
        run.onNewDisk = std::move(onNewDisk);
        run.afterStore = std::move(afterStore);
        CBkRunRequest request;
        request.project = std::make_unique<CBkProject>(*m_project);
        request.runControl = m_control;
        request.fullBackup = full;
        request.executionType = type;
        run.SetRequest(std::move(request));
        const auto logBefore = fs::exists(m_dir / "home/backup.log") ? fs::file_size(m_dir / "home/backup.log") : 0;
        run.Run();
        Outcome outcome;
        outcome.result = run.GetResultCode();
        outcome.errors = run.GetErrorCount();
        outcome.warnings = run.GetWarningCount();
        outcome.worstMessage = run.GetWorstMessage();
        std::ifstream in(m_dir / "home/backup.log", std::ios::binary);
        in.seekg(static_cast<std::streamoff>(logBefore));
        outcome.log = std::string(std::istreambuf_iterator<char>(in), {});
        return outcome;
    }

    // Nothing the run made for itself is left: no temporary archive or volume, no new catalogue.
    void ExpectNoTemporaryFiles() {
        for (const std::string& folder : {TargetFolder(), std::string(m_dir / "home/Projects/Docs/")}) {
            for (const auto& item : fs::directory_iterator(folder)) {
                const std::string name = item.path().filename().string();
                EXPECT_EQ(name.find("_t$$$"), std::string::npos) << name;
                EXPECT_FALSE(name.starts_with("Lis") && name.ends_with(".tmp")) << name;
            }
        }
    }
    std::vector<std::string> Archives() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(TargetFolder()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A run of three files, <prefix>-1.txt ("first of run <tag>"), -2.txt changed before it was stored,
    // and -3.txt ("last of run <tag>"): the run succeeds and stores the first and the last; the
    // changed one holds `stored`, or, when a `message` is given ({} for its path), it is reported with
    // it and left out of the archive and the catalogue. Earlier runs' files were removed after their
    // run: only this run's are in its archive.
    void ExpectThreeFileRun(const Outcome& outcome, const std::string& prefix, const std::string& tag,
                            const std::string& stored, std::string message) {
        ASSERT_EQ(outcome.result, 0) << outcome.log;
        std::map<std::string, std::string> expected = {{prefix + "-1.txt", "first of run " + tag},
                                                       {prefix + "-3.txt", "last of run " + tag}};
        if (message.empty()) {
            expected[prefix + "-2.txt"] = stored;
            EXPECT_EQ(outcome.errors, 0) << outcome.log;
        } else {
            const std::string changed = m_dir / ("src/" + prefix + "-2.txt");
            for (size_t at; (at = message.find("{}")) != std::string::npos;)
                message.replace(at, 2, changed);
            EXPECT_EQ(outcome.errors, 2) << outcome.log;
            EXPECT_NE(outcome.log.find(message), std::string::npos) << outcome.log;
            EXPECT_NE(outcome.log.find("Error al copiar archiv [" + changed + "]"), std::string::npos) << outcome.log;
            EXPECT_EQ(ReadCatalogue().find(prefix + "-2.txt"), std::string::npos);
        }
        ExpectArchiveHolds(TargetFolder() + Archives().back(), expected, "");
        ExpectNoTemporaryFiles();
    }

    // `7z t` passes, and `7z x` gives exactly `expected` (path below the root folder -> content).
    void ExpectArchiveHolds(const std::string& archive, const std::map<std::string, std::string>& expected,
                            const std::string& password) {
        std::string output;
        ASSERT_EQ(testsupport::RunProgram({"7z", "t", "-p" + password, archive}, &output), 0) << output;
        const std::string out = m_dir / ("x" + std::to_string(++m_extracts));
        ASSERT_EQ(testsupport::RunProgram({"7z", "x", "-y", "-p" + password, "-o" + out, archive}, &output), 0) << output;
        std::map<std::string, std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(out)) {
            if (!item.is_regular_file())
                continue;
            std::ifstream in(item.path(), std::ios::binary);
            found[fs::relative(item.path(), out).string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_TRUE(found.count("project.cfg"));
        EXPECT_TRUE(found.count("LastFilesList.lst"));
        found.erase("project.cfg");
        found.erase("LastFilesList.lst");
        std::map<std::string, std::string> wanted;
        for (const auto& [relative, content] : expected)
            wanted["src/" + relative] = content;
        EXPECT_EQ(found.size(), wanted.size());
        for (const auto& [name, content] : wanted)
            EXPECT_TRUE(found.count(name) && found[name] == content) << name;
    }

    testsupport::TempDir m_dir;
    testsupport::EnvGuard m_home{"QUENTOBACKUP_HOME", m_dir / "home"};
    testsupport::WritingOwner m_owner;
    std::unique_ptr<CBkProject> m_project;
    std::shared_ptr<CBkRunControl> m_control;
    std::map<std::string, std::string> m_content;
    int m_clock = 0;
    int m_runs = 0;
    int m_extracts = 0;
};

// A chain of runs into both kinds of folder, with both kinds of encryption: each archive holds the
// bytes each new or changed file had at its run, and only those.
struct ChainCase {
    projects::TargetType targetType;
    bool strong;
};

class RunChainTest : public WriteAndPlaceTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(RunChainTest, FullThenIncrementalThenDifferentialRuns) {
    const ChainCase c = GetParam();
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

        // the entries of the files are encrypted, the extra entries are not
        platform::ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(TargetFolder() + archives[0]));
        for (uint64_t i = 0; i < archive.ArchiveGetEntryCount(); ++i) {
            platform::ArchiveEntryInfo info;
            ASSERT_TRUE(archive.ArchiveGetEntryInfo(info, i));
            const bool extra = info.GetName() == "project.cfg" || info.GetName() == "LastFilesList.lst";
            EXPECT_EQ(info.IsEncrypted(), !extra) << info.GetName();
            if (!extra && !info.IsDirectory() && info.m_uUncomprSize > 0) {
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
                         ::testing::Values(ChainCase{projects::TargetType::BackupFolder, true},
                                           ChainCase{projects::TargetType::OtherFolder, false}));

TEST_F(WriteAndPlaceTest, NothingNewMakesNoArchive) {
    Write("a.txt", "a");
    ASSERT_EQ(RunOnce({}).result, 0);
    const std::string catalogue = ReadCatalogue();
    const Outcome again = RunOnce({});
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(Archives().size(), 1u);
    EXPECT_EQ(ReadCatalogue(), catalogue);
}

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

// A failure that is not the run's own exception, met while the archive is written, fails the run:
// nothing is placed and the catalogue stays.
TEST_F(WriteAndPlaceTest, AnUnexpectedFailureWhileWritingFailsTheRun) {
    Write("a.txt", "a");
    ASSERT_EQ(RunOnce({}).result, 0);
    const std::string catalogue = ReadCatalogue();
    Write("a.txt", "a changed");

    const Outcome outcome = RunOnce({}, false, ExecutionType::Manual, {}, [](WritingRun&, size_t) {
        throw std::runtime_error("the catalogue's memory is damaged");
    });
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << outcome.log;
    EXPECT_NE(outcome.worstMessage.find("the catalogue's memory is damaged"), std::string::npos) << outcome.log;
    EXPECT_EQ(outcome.log.find("Backup exitoso"), std::string::npos) << outcome.log;
    EXPECT_EQ(Archives().size(), 1u);
    EXPECT_EQ(ReadCatalogue(), catalogue);
    EXPECT_TRUE(m_control->GetState() & CBkRunControl::kFailed);
    ExpectNoTemporaryFiles();
}

TEST_F(WriteAndPlaceTest, AFailedPlacementFailsTheRunAndKeepsTheCatalogue) {
    Write("a.txt", "a");
    ASSERT_EQ(RunOnce({}).result, 0);
    const std::string catalogue = ReadCatalogue();
    Write("a.txt", "a changed");
    // the final name is taken: the archive of another run is never replaced
    WritingSetup setup;
    setup.archiveName = "Docs_taken.zip";
    m_dir.WriteFile("target/Docs_taken.zip", "an older archive");
    const Outcome outcome = RunOnce(setup);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << outcome.log;
    EXPECT_NE(outcome.log.find("Failed rename - new filename ["), std::string::npos) << outcome.log;
    EXPECT_NE(outcome.worstMessage.find("Error al renombrar ["), std::string::npos) << outcome.log;
    EXPECT_EQ(m_dir.ReadFile("target/Docs_taken.zip"), "an older archive");
    EXPECT_EQ(ReadCatalogue(), catalogue);
    ExpectNoTemporaryFiles();
}

TEST_F(WriteAndPlaceTest, ACatalogueThatCannotBeReplacedIsReportedAndTheOldOneStays) {
    Write("a.txt", "a");
    // something in the way of the catalogue's name that a rename cannot replace
    fs::create_directories(Catalogue() + "/in-the-way");
    const Outcome outcome = RunOnce({}, true);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << outcome.log;
    EXPECT_NE(outcome.worstMessage.find("LastFilesList.lst"), std::string::npos) << outcome.log;
    EXPECT_EQ(outcome.log.find("Backup exitoso"), std::string::npos) << outcome.log;
    EXPECT_TRUE(fs::is_directory(Catalogue() + "/in-the-way"));
    ExpectNoTemporaryFiles();
}

// A target that can take no more ends the run at the first write that fails, with the system's
// reason: the files after it are not tried one by one, each with its own error line.
TEST_F(WriteAndPlaceTest, AFullTargetEndsTheRunAtTheFirstFailedWrite) {
    testsupport::LoopMount disk(m_dir, m_dir / "small", "QB_SMALL");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    for (int i = 0; i < 24; ++i)
        Write("f" + std::to_string(i) + ".bin", Noise(512 * 1024, static_cast<unsigned>(i)));
    const Outcome first = RunOnce({}, true);
    ASSERT_EQ(first.result, 0) << first.log;
    const std::string catalogue = ReadCatalogue();
    for (int i = 0; i < 24; ++i)
        Write("f" + std::to_string(i) + ".bin", Noise(512 * 1024, static_cast<unsigned>(100 + i)));

    WritingSetup setup;
    setup.targetFolder = disk.MountPoint() + "/";
    const Outcome outcome = RunOnce(setup, true);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << outcome.log;
    EXPECT_NE(outcome.worstMessage.find("No space left on device"), std::string::npos) << outcome.worstMessage;
    EXPECT_LE(outcome.errors, 2) << outcome.log;
    EXPECT_EQ(outcome.log.find("Error al copiar archiv"), std::string::npos) << outcome.log;
    EXPECT_EQ(ReadCatalogue(), catalogue);
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(disk.MountPoint()))
        if (item.path().filename() != "lost+found")
            left.push_back(item.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "no part of the archive is left on the target";
}

// The catalogue with the files' CRC-32 values cannot be saved once the files are stored: the one
// saved before them lists every selected file, also one that could not be stored. That one is
// never kept: the run fails and the project keeps its older catalogue.
TEST_F(WriteAndPlaceTest, AFailedSecondCatalogueSaveNeverRecordsAFileThatWasNotStored) {
    const std::string projectFolder = m_dir / "home/Projects/Docs";
    testsupport::LoopMount disk(m_dir, projectFolder, "QB_PROJ");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    ASSERT_TRUE(m_project->Save());
    Write("a.txt", "a");
    ASSERT_EQ(RunOnce({}).result, 0);
    const std::string catalogue = ReadCatalogue();
    const std::vector<std::string> archives = Archives();

    const std::string held = Write("held.txt", "held by another program");
    Write("b.txt", "b");
    testsupport::FileHolder hold(held, true);
    WritingSetup setup;
    bool filled = false;
    setup.beforeStore = [&](WritingRun&, const CBkFileEntry&) {
        if (std::exchange(filled, true))
            return;
        // The project's file system can take no more: the first save stays, the second fails.
        const int filler = open((projectFolder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(1024, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
    };
    const Outcome outcome = RunOnce(setup);
    fs::remove(projectFolder + "/filler");
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << outcome.log;
    EXPECT_NE(outcome.log.find("Falla al guardar archivos(con CRC)"), std::string::npos) << outcome.log;
    EXPECT_EQ(ReadCatalogue(), catalogue);
    EXPECT_EQ(Archives(), archives);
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

// A stop request at each point of the writing and closing stages leaves no new archive, no temporary
// file and the previous catalogue.
TEST_F(WriteAndPlaceTest, AStopAnywhereLeavesThePreviousState) {
    Write("a.txt", "a");
    Write("big.bin", Noise(2 << 20, 3));
    ASSERT_EQ(RunOnce({}).result, 0);
    const std::string catalogue = ReadCatalogue();

    const auto stop = [this] { m_control->GetStopEvent().Set(); };
    struct Stop {
        std::function<void(WritingRun&)> afterOpen;
        std::function<void(WritingRun&, size_t)> afterStore;
    } stops[] = {
        {[&](WritingRun&) { stop(); }, {}},                                       // before the selection
        {{}, [&](WritingRun&, size_t n) { if (n == 1) stop(); }},                 // while files are stored
        {{}, [&](WritingRun&, size_t n) { if (n == 2) stop(); }},                 // once all files are in
    };
    int n = 0;
    // In one volume, and split: the volumes already under their final names go too.
    for (const uint64_t volumeSize : {uint64_t{0x80000000u}, uint64_t{256 * 1024}}) {
        for (const Stop& s : stops) {
            SCOPED_TRACE(n++);
            SCOPED_TRACE(volumeSize);
            Write("a.txt", "a changed " + std::to_string(n));
            Write("big.bin", Noise(2 << 20, 10 + n));
            WritingSetup setup;
            setup.afterOpen = s.afterOpen;
            setup.volumeSize = volumeSize;
            const Outcome outcome = RunOnce(setup, false, ExecutionType::Manual, {}, s.afterStore);
            EXPECT_EQ(outcome.result, CZkBackupThread::kResultCancelled) << outcome.log;
            EXPECT_EQ(Archives().size(), 1u) << testing::PrintToString(Archives());
            EXPECT_EQ(ReadCatalogue(), catalogue);
            ExpectNoTemporaryFiles();
            m_control->GetStopEvent().ResetEvent();
        }
    }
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
         "No se peude abrir,Error (2), [{}] opening {}: No such file or directory"},
        {"locked", [](const std::string& p, auto& holder) { holder = std::make_unique<testsupport::FileHolder>(p, true); },
         "", "No se peude abrir,Error (16), [{}] opening {}: held open by another program"},
        {"fifo",
         [](const std::string& p, auto&) {
             fs::remove(p);
             ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
         },
         "", "No se peude abrir,Error (0), [{}] reading {}: not a regular file"},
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
// path, however far round the ring of tests ahead it came.
TEST_F(WriteAndPlaceTest, FilesTestedAheadAreStoredEachWithItsOwnBytes) {
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        const std::string name = (i % 2 ? "sub/" : "") + std::string("m") + std::to_string(i) + ".txt";
        paths.push_back(Write(name, "file " + std::to_string(i) + std::string(static_cast<size_t>(i * 31 % 5000), 'x')));
    }
    std::unique_ptr<testsupport::FileHolder> holder;
    WritingSetup setup;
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
    EXPECT_EQ(outcome.errors, 6) << outcome.log;  // two lines for each file not stored
    std::map<std::string, std::string> expected = m_content;
    for (const int i : {40, 150, 230}) {
        EXPECT_NE(outcome.log.find("Error al copiar archiv [" + paths[i] + "]"), std::string::npos) << i;
        expected.erase(fs::relative(paths[i], m_dir / "src").string());
    }
    expected[fs::relative(paths[260], m_dir / "src").string()] = "shorter";
    ExpectArchiveHolds(TargetFolder() + Archives().back(), expected, "");
    ExpectNoTemporaryFiles();
}

// A file changed after its open test was made ahead, before it is stored (while the files before it
// are stored, or a disk is changed): a file longer than the head the test read is stored as it is
// when stored, never its old head with its new rest, and one write-locked by then is reported; a
// file the test read whole is stored as the test read it.
TEST_F(WriteAndPlaceTest, AFileChangedAfterItsTestAheadIsStoredAtOneTimeOrReported) {
    struct Case {
        const char* name;
        std::string before;
        std::function<void(const std::string& path, std::unique_ptr<testsupport::FileHolder>& holder)> change;
        std::string stored;   // its content in the archive, when it is stored
        std::string message;  // else the reason logged, with {} for its path
    };
    const std::string longer(6000, 'o');  // longer than the open test reads
    const std::string rewritten(6000, 'n');
    const auto rewrite = [](const std::string& text) {
        return [text](const std::string& p, auto&) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; };
    };
    const Case cases[] = {
        {"rewritten in place", longer, rewrite(rewritten), rewritten, ""},
        {"shrunk", longer, rewrite("short"), "short", ""},
        {"locked", longer,
         [](const std::string& p, auto& holder) { holder = std::make_unique<testsupport::FileHolder>(p, true); }, "",
         "No se peude abrir,Error (16), [{}] opening {}: held open by another program"},
        {"read whole, then rewritten", "small", rewrite("changed after its test"), "small", ""},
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

// Removable disks stood in for by a folder: volumes of 64 KiB, one volume on each disk.
class RemovableDiskTest : public WriteAndPlaceTest {
protected:
    void SetUp() override {
        WriteAndPlaceTest::SetUp();
        m_project->Target.iTargetType = projects::TargetType::RemovableDrive;
        m_project->Target.drive.DriveType = platform::DriveType::Removable;
        Write("big.bin", Noise(200000, 5));
    }
    WritingSetup Disks() {
        WritingSetup setup;
        setup.volumeSize = 64 * 1024;
        return setup;
    }
};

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

TEST_F(RemovableDiskTest, AnUnattendedRunFailsInsteadOfWaitingForADisk) {
    auto prompter = std::make_shared<platform::ui::UnattendedPrompter>();
    auto previous = platform::ui::InstallPrompter(prompter);
    const Outcome outcome = RunOnce(Disks(), true, ExecutionType::Scheduled);
    platform::ui::InstallPrompter(previous);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << outcome.log;
    EXPECT_NE(outcome.worstMessage.find("Please, insert disk 2"), std::string::npos) << outcome.worstMessage;
    EXPECT_TRUE(prompter->Asked().empty());
    EXPECT_FALSE(fs::exists(Catalogue()));
    ExpectNoTemporaryFiles();
}

// A finished part that cannot be put under its final name stops the archive; the user at the
// computer is told, and the log keeps the answer given.
TEST_F(RemovableDiskTest, APartThatCannotBePlacedIsToldAndTheAnswerLogged) {
    for (const platform::ui::Answer given : {platform::ui::Answer::Ok, platform::ui::Answer::Cancel}) {
        const std::string word = given == platform::ui::Answer::Ok ? "OK" : "Cancel";
        SCOPED_TRACE(word);
        auto prompter = std::make_shared<platform::ui::UnattendedPrompter>(std::vector{given});
        auto previous = platform::ui::InstallPrompter(prompter);
        WritingSetup setup = Disks();
        setup.archiveName = "Docs_taken-" + word + ".zip";
        m_dir.WriteFile("target/Docs_taken-" + word + ".z01", "an older part");
        const Outcome outcome = RunOnce(setup, true);
        platform::ui::InstallPrompter(previous);
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << outcome.log;
        const std::vector<platform::ui::Prompt> asked = prompter->Asked();
        ASSERT_EQ(asked.size(), 1u) << outcome.log;
        EXPECT_EQ(asked[0].text, "Error writing disk 2, zip part (1)");
        EXPECT_EQ(asked[0].caption, "Error");
        EXPECT_NE(outcome.log.find("#E#PRJ#Docs#Message Box - Error writing disk 2, zip part (1)\r\n"), std::string::npos)
            << outcome.log;
        EXPECT_NE(outcome.log.find("#E#PRJ#Docs#User Answer - " + word + " [Error writing disk 2, zip part (1)]"),
                  std::string::npos)
            << outcome.log;
        EXPECT_EQ(m_dir.ReadFile("target/Docs_taken-" + word + ".z01"), "an older part");
        EXPECT_FALSE(fs::exists(Catalogue()));
    }
}

TEST_F(RemovableDiskTest, CancelAtTheDiskPromptCancelsTheRun) {
    auto prompter = std::make_shared<platform::ui::UnattendedPrompter>(std::vector{platform::ui::Answer::Cancel});
    auto previous = platform::ui::InstallPrompter(prompter);
    const Outcome outcome = RunOnce(Disks(), true);
    platform::ui::InstallPrompter(previous);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultCancelled) << outcome.log;
    EXPECT_NE(outcome.log.find("User Answer - Cancel [Please, insert disk 2]"), std::string::npos) << outcome.log;
    EXPECT_FALSE(fs::exists(Catalogue()));
    ExpectNoTemporaryFiles();
    // the part already on the disk that is still in the drive goes too
    EXPECT_EQ(Archives(), std::vector<std::string>{});
}

}  // namespace

namespace {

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

// The volume callback hands only volume requests to the target writer.
TEST(ZipVolumeCallbackTest, AnswersWithoutTheWriterWhereNoDiskIsConcerned) {
    struct Case {
        int code;
        uint64_t value;
        bool answer;
    } cases[] = {
        {2, 5, false},           // neither reading nor writing
        {0, UINT64_MAX, true},   // nothing to ask
        {1, UINT64_MAX, true},
        {1, 5, false},           // a volume to place, and no writer to place it
    };
    for (const Case& c : cases) {
        CZkBkZipVolumeCallback callback;
        callback.m_code = static_cast<platform::ArchiveVolumeCode>(c.code);
        callback.m_uVolumeNeeded = 2;
        EXPECT_EQ(callback.OnVolume(c.value), c.answer) << c.code << " " << c.value;
    }
}

}  // namespace
