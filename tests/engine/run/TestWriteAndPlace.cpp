// A run's writing and placing stages: failures while writing or placing, a full target, a stop
// anywhere, removable disks that do not come; the archives' own checks by 7z are in
// TestWriteAndPlacePeers.cpp.
// GCC 12 at -O3 reports false -Wrestrict overlaps in std::string's operator+ inlined into this
// file's tests; the strings cannot overlap.
#pragma GCC diagnostic ignored "-Wrestrict"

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

TEST_F(WriteAndPlaceTest, NothingNewMakesNoArchive) {
    Write("a.txt", "a");
    ASSERT_EQ(RunOnce({}).result, 0);
    const std::string catalogue = ReadCatalogue();
    const Outcome again = RunOnce({});
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(Archives().size(), 1u);
    EXPECT_EQ(ReadCatalogue(), catalogue);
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
    // the system's reason in Spanish, as the Backup Log shows it
    EXPECT_NE(outcome.worstMessage.find("no queda espacio en el disco"), std::string::npos) << outcome.worstMessage;
    EXPECT_EQ(outcome.worstMessage.find("No space left"), std::string::npos) << outcome.worstMessage;
    EXPECT_LE(outcome.errors, 2) << outcome.log;
    EXPECT_EQ(outcome.log.find("Error al copiar archiv"), std::string::npos) << outcome.log;
    EXPECT_EQ(ReadCatalogue(), catalogue);
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(disk.MountPoint()))
        if (item.path().filename() != "lost+found")
            left.push_back(item.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "no part of the archive is left on the target";
}

// A project whose folder is a small disk of its own, the program's temporary folder, where the new
// catalogue is saved, on it too, and a first run made: the catalogue and archives it left.
class SmallProjectDiskTest : public WriteAndPlaceTest {
protected:
    void SetUp() override {
        WriteAndPlaceTest::SetUp();
        m_projectFolder = m_dir / "home/Projects/Docs";
        m_disk = std::make_unique<testsupport::LoopMount>(m_dir, m_projectFolder, "QB_PROJ");
        if (!m_disk->Skip().empty())
            GTEST_SKIP() << m_disk->Skip();
        ASSERT_TRUE(m_project->Save());
        m_project->GetConfig().iTempType = projects::TempFolderType::InChosenFolder;
        m_project->GetConfig().sTempFolder = m_projectFolder + "/temp/";
        Write("a.txt", "a");
        ASSERT_EQ(RunOnce({}).result, 0);
        m_catalogue = ReadCatalogue();
        m_archives = Archives();
    }
    // Fills the disk until it can take no more.
    void Fill() {
        const int filler = open(Filler().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(1024, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
    }
    std::string Filler() const { return m_projectFolder + "/filler"; }
    // The disk's room back; the run failed with `logged` and the project kept what the first run
    // left, with no temporary file.
    void ExpectFailedKeepingTheOlderState(const Outcome& outcome, const char* logged) {
        fs::remove(Filler());
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed) << outcome.log;
        EXPECT_NE(outcome.log.find(logged), std::string::npos) << outcome.log;
        EXPECT_EQ(ReadCatalogue(), m_catalogue);
        EXPECT_EQ(Archives(), m_archives);
        ExpectNoTemporaryFiles();
    }

    std::string m_projectFolder;
    std::unique_ptr<testsupport::LoopMount> m_disk;
    std::string m_catalogue;
    std::vector<std::string> m_archives;
};

// The catalogue saved before the files cannot be, while the archive's workers have begun on the
// first files: the run fails, the files begun are dropped, and the project keeps its older state.
TEST_F(SmallProjectDiskTest, AFailedFirstCatalogueSaveDropsTheFilesBegunAhead) {
    for (int i = 0; i < 400; ++i)  // more than the workers begin on before the save
        Write("many/f" + std::to_string(i) + ".txt", Noise(3000, static_cast<unsigned>(i)));
    WritingSetup setup;
    setup.afterOpen = [&](WritingRun&) { Fill(); };
    ExpectFailedKeepingTheOlderState(RunOnce(setup), "Failed saving files list (wo CRC)");
}

// The catalogue with the files' CRC-32 values cannot be saved once the files are stored: the one
// saved before them lists every selected file, also one that could not be stored. That one is
// never kept: the run fails and the project keeps its older catalogue.
TEST_F(SmallProjectDiskTest, AFailedSecondCatalogueSaveNeverRecordsAFileThatWasNotStored) {
    const std::string held = Write("held.txt", "held by another program");
    Write("b.txt", "b");
    testsupport::FileHolder hold(held, true);
    WritingSetup setup;
    bool filled = false;
    setup.beforeStore = [&](WritingRun&, const CBkFileEntry&) {
        // The project's file system can take no more: the first save stays, the second fails.
        if (!std::exchange(filled, true))
            Fill();
    };
    ExpectFailedKeepingTheOlderState(RunOnce(setup), "Falla al guardar archivos(con CRC)");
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
