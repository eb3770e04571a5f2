// Backup runs of the engine with all its own stages, started through the project manager the way
// the task monitor and the scheduler start them, over a real tree of files, into every kind of
// target; each archive is checked with 7z against the bytes the files had at that run.
// GCC 12 at -O3 reports false -Wrestrict overlaps in std::string's operator+ inlined into this
// file's tests; the strings cannot overlap.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ScrambleKey.h"
#include "engine/run/CZkBackupThread.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/run/RunArchiveNames.h"
#include "platform/core/Sync.h"
#include "platform/core/Time.h"
#include "platform/ui/Prompter.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "tests/engine/run/RunHome.h"
#include "tests/engine/run/StandInRun.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/LoopMount.h"
#include "tests/support/MappedLibraries.h"
#include "tests/support/RunProgram.h"
#include "tests/support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

using RunEnd = testsupport::RunOutcome;

class GateStarter;

// The engine's run, every stage its own, which can be held as it reaches one stage: the test then
// stops it as the task monitor does and lets it go on. It tells the test how it ended.
class GatedRun : public CZkBackupThread {
public:
    explicit GatedRun(GateStarter& starter) : m_starter(starter) {}

protected:
    void LimitTaskAmount() override {
        Gate("LimitTaskAmount");
        CZkBackupThread::LimitTaskAmount();
    }
    void Initialise() override {
        Gate("Initialise");
        CZkBackupThread::Initialise();
    }
    void LockCriticalResources() override {
        Gate("LockCriticalResources");
        CZkBackupThread::LockCriticalResources();
    }
    std::unique_ptr<CBkProjectFileList> LoadCatalogue() override {
        Gate("LoadCatalogue");
        return CZkBackupThread::LoadCatalogue();
    }
    CZkBkTargetPlan NameArchives(CZkBkRunTarget& target) override {
        Gate("NameArchives");
        return CZkBackupThread::NameArchives(target);
    }
    engine::VolumeSizing SizeVolumes(engine::TargetKind kind, CZkBkRunTarget& target) override {
        Gate("SizeVolumes");
        return CZkBackupThread::SizeVolumes(kind, target);
    }
    CZkBkRootSources TakeShadowCopies() override {
        Gate("TakeShadowCopies");
        return CZkBackupThread::TakeShadowCopies();
    }
    CZkBkSelection Collect(CBkProjectFileList& catalogue, const CZkBkRootSources& sources) override {
        Gate("Collect");
        return CZkBackupThread::Collect(catalogue, sources);
    }
    std::unique_ptr<CZkBkOpenedArchive> OpenArchive(const CZkBkSelection& selection,
                                                    const CZkBkArchiveKey& key) override {
        Gate("OpenArchive");
        return CZkBackupThread::OpenArchive(selection, key);
    }
    CZkBkWritten WriteArchive(CZkBkSelection selection, CZkBkOpenedArchive& archive) override {
        Gate("WriteArchive");
        return CZkBackupThread::WriteArchive(std::move(selection), archive);
    }
    void StoreFile(CZkBkOpenedArchive& archive, const CZkBkArchiveFile& file, CZkBkFileToStore item) override {
        Gate("StoreFile");
        CZkBackupThread::StoreFile(archive, file, std::move(item));
    }
    CZkBkPlacement CloseAndPlaceArchive(CZkBkOpenedArchive& archive, CZkBkWritten written) override {
        Gate("CloseAndPlaceArchive");
        return CZkBackupThread::CloseAndPlaceArchive(archive, std::move(written));
    }
    void Finish() override;

private:
    void Gate(const char* stage);

    GateStarter& m_starter;
    bool m_held = false;
};

class GateStarter : public CZkBackupThreadStarter {
public:
    // Runs are held at the start of this stage (once each); empty: nowhere.
    void HoldAt(const std::string& stage) {
        std::lock_guard lock(mutex);
        holdAt = stage;
        reached.ResetEvent();
        release.ResetEvent();
    }
    std::optional<RunEnd> TakeEnd() {
        std::lock_guard lock(mutex);
        std::optional<RunEnd> taken = std::move(end);
        end.reset();
        return taken;
    }

    std::mutex mutex;
    std::string holdAt;
    std::optional<RunEnd> end;
    platform::Event reached{platform::Event::Reset::Manual};
    platform::Event release{platform::Event::Reset::Manual};

protected:
    std::unique_ptr<CZkBackupThread> MakeRun() override { return std::make_unique<GatedRun>(*this); }
};

void GatedRun::Gate(const char* stage) {
    {
        std::lock_guard lock(m_starter.mutex);
        if (m_held || m_starter.holdAt != stage)
            return;
    }
    m_held = true;
    m_starter.reached.Set();
    m_starter.release.Wait(60000);
}

void GatedRun::Finish() {
    {
        std::lock_guard lock(m_starter.mutex);
        RunEnd& end = m_starter.end.emplace();
        end.result = GetResultCode();
        end.errors = GetErrorCount();
        end.warnings = GetWarningCount();
        end.worstLevel = GetWorstLevel();
        end.worstMessage = GetWorstMessage();
    }
    CZkBackupThread::Finish();
}

// The user at the computer: asked for the next disk, takes the full one out (its files go to the
// shelf) and puts an empty one in; every other question (erase the disk?) gets its default answer.
class DiskChanger : public platform::ui::Prompter {
public:
    platform::ui::Answer Ask(const platform::ui::Prompt& prompt) override {
        std::lock_guard lock(m_mutex);
        m_asked.push_back(prompt.text);
        if (prompt.text.find("Please, insert disk") == std::string::npos || diskFolder.empty())
            return prompt.defaultAnswer;
        std::string seen;
        if (fs::is_directory(diskFolder))
            for (const auto& item : fs::directory_iterator(diskFolder))
                seen += (seen.empty() ? "" : " ") + item.path().filename().string();
        m_seen.push_back(seen);
        if (keepFullDisk > 0) {
            --keepFullDisk;  // OK without changing the disk
            return platform::ui::Answer::Ok;
        }
        for (const auto& item : fs::directory_iterator(diskFolder))
            fs::copy_file(item.path(), fs::path(shelf) / item.path().filename());  // another file system
        fs::remove_all(diskFolder);
        if (inserted)
            inserted();
        return platform::ui::Answer::Ok;
    }
    std::vector<std::string> TakeAsked() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_asked, {});
    }
    // What the disk's project folder held at each request for a disk.
    std::vector<std::string> TakeSeen() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_seen, {});
    }

    std::string diskFolder;  // the project's folder on the disk
    std::string shelf;       // where the full disks' files go
    int keepFullDisk = 0;    // requests for a disk answered OK with the full disk left in
    // Called once the full disk is out (the next one may be mounted elsewhere).
    std::function<void()> inserted;

private:
    std::mutex m_mutex;
    std::vector<std::string> m_asked;
    std::vector<std::string> m_seen;
};

enum class Target {
    BackupFolder,
    Folder,
    DetectedDrive,   // a mounted file system whose kind the run finds out: written as a fixed drive
    RemovableDisks,  // a mounted file system kept as a removable drive: the archive spans disks
};
enum class Cipher { None, Aes256, Traditional };

struct ChainCase {
    const char* name;
    Target target;
    Cipher cipher;
    bool scheduled;  // started by the scheduler (nobody to ask), else from the task monitor
};

const ChainCase kChains[] = {
    {"BackupFolderAes", Target::BackupFolder, Cipher::Aes256, true},
    {"FolderTraditional", Target::Folder, Cipher::Traditional, true},
    {"FolderPlain", Target::Folder, Cipher::None, false},
    {"DetectedDriveAes", Target::DetectedDrive, Cipher::Aes256, true},
    {"RemovableDisksTraditional", Target::RemovableDisks, Cipher::Traditional, false},
};

constexpr const char* kPassword = "s3cret pass";

std::string Noise(size_t size, unsigned seed) {
    std::string text(size, '\0');
    std::mt19937 random(seed);
    for (char& c : text)
        c = static_cast<char>(random());
    return text;
}

class RunEndToEndTest : public ::testing::Test {
protected:
    RunEndToEndTest() {
        EXPECT_TRUE(ScrambleKey::Load(m_home.dir.Path()));
        m_index.Load();
        m_home.OpenManager(m_starter, &m_index);
        m_previousPrompter = platform::ui::InstallPrompter(m_user);
        fs::create_directories(Root());
        fs::create_directories(m_home.dir / "shelf");
        m_user->shelf = m_home.dir / "shelf";
    }
    ~RunEndToEndTest() override {
        m_starter.release.Set();
        m_home.CloseManager();
        platform::ui::InstallPrompter(m_previousPrompter);
    }

    std::string Root() const { return m_home.dir / "tree/"; }
    std::string ProjectFolder() const { return m_home.dir / "Projects/Docs/"; }
    std::string Catalogue() const { return ProjectFolder() + "LastFilesList.lst"; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A file of the tree with a new modification time, so that the run's change test sees it. The
    // time lies before the next run begins: a file changed in the second a run reads it (or later)
    // is taken again by the run after it.
    void Write(const std::string& relative, const std::string& content) {
        const std::string path = Root() + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1) + std::chrono::seconds(++m_clock));
        m_tree[relative] = content;
    }
    void Remove(const std::string& relative) {
        fs::remove(Root() + relative);
        m_tree.erase(relative);
    }

    void AddProject(const std::function<void(CBkProject&)>& edit) {
        m_control = m_home.AddProject("Docs", [&](CBkProject& project) {
            testsupport::RunHome::AddRoot(project, Root());
            project.bRemoveUnexisting = true;
            edit(project);
        });
    }
    CBkProject& Project() { return *m_control->GetProject(); }

    // One run to its end, started in a later second than the one before it ended unless `sameSecond`.
    RunEnd Run(bool full, bool scheduled, bool sameSecond = false) {
        if (!sameSecond) {
            EXPECT_TRUE(testsupport::WaitFor([&] { return platform::Time::Now().Seconds() > m_lastRunEnd; }));
        }
        platform::ThreadHandle run = testsupport::RunHome::Start(*m_control, scheduled ? 0x51 : 0, full);
        EXPECT_EQ(run.Wait(120000), platform::WaitResult::Signalled);
        m_lastRunEnd = platform::Time::Now().Seconds();
        return m_starter.TakeEnd().value_or(RunEnd{});
    }

    // The archives in the target (full disks included), by their final name.
    std::set<std::string> Archives() const {
        std::set<std::string> names;
        for (const std::string& folder : {m_targetFolder, std::string(m_home.dir / "shelf")}) {
            if (!fs::is_directory(folder))
                continue;
            for (const auto& item : fs::directory_iterator(folder)) {
                const std::string name = item.path().filename().string();
                if (name.ends_with(".zip"))
                    names.insert(name);
            }
        }
        return names;
    }

    // The one archive that is not among `known`, which it joins; empty unless there is exactly one.
    std::string NewArchive(std::set<std::string>& known) const {
        std::vector<std::string> added;
        for (const std::string& name : Archives()) {
            if (known.insert(name).second)
                added.push_back(name);
        }
        return added.size() == 1 ? added[0] : std::string();
    }

    // Nothing the runs made for themselves is left: no archive under its temporary name, no new
    // catalogue in the temporary folder.
    void ExpectNoTemporaryFiles() {
        for (const std::string& folder : {m_targetFolder, m_home.config.sTempFolder, ProjectFolder()}) {
            if (!fs::is_directory(folder))
                continue;
            for (const auto& item : fs::directory_iterator(folder)) {
                const std::string name = item.path().filename().string();
                EXPECT_EQ(name.find("$$$"), std::string::npos) << folder << name;
                EXPECT_FALSE(name.ends_with(".tmp")) << folder << name;
            }
        }
    }

    // `7z t` passes on the archive (all its parts gathered, from the disk and the shelf), and `7z x`
    // gives exactly `files` below the root's folder, beside project.cfg and LastFilesList.lst. Returns
    // the catalogue stored in it.
    std::string ExpectArchiveHolds(const std::string& name, const std::map<std::string, std::string>& files,
                                   const std::string& what) {
        const std::string parts = m_home.dir / ("parts" + std::to_string(++m_extracts));
        fs::create_directories(parts);
        const std::string stem = name.substr(0, name.size() - 4);
        for (const std::string& folder : {m_targetFolder, std::string(m_home.dir / "shelf")}) {
            for (const auto& item : fs::directory_iterator(folder)) {
                if (item.path().filename().string().starts_with(stem + "."))
                    fs::copy_file(item.path(), fs::path(parts) / item.path().filename());
            }
        }
        const std::string password = m_cipher == Cipher::None ? "" : kPassword;
        const std::string archive = parts + "/" + name;
        std::string output;
        EXPECT_EQ(testsupport::RunProgram({"7z", "t", "-p" + password, archive}, &output), 0) << what << output;
        const std::string out = parts + "/x";
        EXPECT_EQ(testsupport::RunProgram({"7z", "x", "-y", "-p" + password, "-o" + out, archive}, &output), 0)
            << what << output;
        std::map<std::string, std::string> found;
        if (fs::is_directory(out)) {
            for (const auto& item : fs::recursive_directory_iterator(out)) {
                if (item.is_regular_file())
                    found[fs::relative(item.path(), out).string()] = Read(item.path());
            }
        }
        const std::string catalogue = found["LastFilesList.lst"];
        EXPECT_EQ(found["project.cfg"], Read(ProjectFolder() + "project.cfg")) << what;
        found.erase("LastFilesList.lst");
        found.erase("project.cfg");
        std::map<std::string, std::string> wanted;
        for (const auto& [relative, content] : files)
            wanted["tree/" + relative] = content;
        EXPECT_EQ(found.size(), wanted.size()) << what;
        for (const auto& [path, content] : wanted)
            EXPECT_TRUE(found.count(path) && found[path] == content) << what << ": " << path;
        ExpectEncryption(archive, what);
        return catalogue;
    }

    // Every entry carries the project's encryption, the two extra entries too.
    void ExpectEncryption(const std::string& archivePath, const std::string& what) {
        platform::ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(archivePath)) << what;
        for (uint64_t i = 0; i < archive.ArchiveGetEntryCount(); ++i) {
            platform::ArchiveEntryInfo info;
            ASSERT_TRUE(archive.ArchiveGetEntryInfo(info, i));
            if (info.IsDirectory() || info.m_uUncomprSize == 0)
                continue;
            EXPECT_EQ(info.IsEncrypted(), m_cipher != Cipher::None) << what << ": " << info.GetName();
            if (m_cipher != Cipher::None) {
                EXPECT_EQ(info.m_encryptionMethod, m_cipher == Cipher::Aes256 ? platform::ArchiveEncryption::aes256
                                                                              : platform::ArchiveEncryption::traditional)
                    << what << ": " << info.GetName();
            }
        }
    }

    testsupport::RunHome m_home;
    testsupport::EnvGuard m_programHome{"QUENTOBACKUP_HOME", m_home.dir.Path()};
    CBkArchiveIndex m_index{&m_home.config};
    GateStarter m_starter;
    std::shared_ptr<DiskChanger> m_user = std::make_shared<DiskChanger>();
    std::shared_ptr<platform::ui::Prompter> m_previousPrompter;
    std::shared_ptr<CBkRunControl> m_control;
    std::string m_targetFolder;
    Cipher m_cipher = Cipher::None;
    std::map<std::string, std::string> m_tree;
    int m_clock = 0;
    int m_extracts = 0;
    int64_t m_lastRunEnd = 0;
};

class EndToEndChainTest : public RunEndToEndTest, public ::testing::WithParamInterface<ChainCase> {};

// Full, incremental, then two differential runs: each archive holds the bytes of what changed
// since the catalogue the project kept, and only those.
TEST_P(EndToEndChainTest, FullIncrementalAndDifferentialRuns) {
    const ChainCase c = GetParam();
    std::optional<testsupport::LoopMount> disk;
    if (c.target == Target::DetectedDrive || c.target == Target::RemovableDisks) {
        disk.emplace(m_home.dir, m_home.dir / "disk", "QB_DISK");
        if (!disk->Skip().empty())
            GTEST_SKIP() << disk->Skip();
    }
    m_cipher = c.cipher;
    AddProject([&](CBkProject& project) {
        if (c.cipher != Cipher::None) {
            ASSERT_TRUE(project.SetPassword(kPassword));
            project.bStrongEncryption = c.cipher == Cipher::Aes256;
        }
        switch (c.target) {
        case Target::BackupFolder:
            project.Target.iTargetType = projects::TargetType::BackupFolder;
            break;
        case Target::Folder:
            project.Target.iTargetType = projects::TargetType::OtherFolder;
            project.Target.sFolder = m_home.dir / "target/";
            break;
        case Target::DetectedDrive:
        case Target::RemovableDisks:
            project.Target.iTargetType = projects::TargetType::RemovableDrive;
            project.Target.drive.Drive = disk->MountPoint();
            project.Target.drive.DriveType =
                c.target == Target::RemovableDisks ? platform::DriveType::Removable : platform::DriveType::Unknown;
            break;
        }
    });
    m_targetFolder = c.target == Target::BackupFolder ? m_home.config.BackupFolder + "Docs/"
                     : c.target == Target::Folder     ? m_home.dir / "target/"
                                                      : disk->MountPoint() + "/Docs/";
    m_user->diskFolder = c.target == Target::RemovableDisks ? m_targetFolder : "";

    // Large enough for two disks of the small image; noise, so that compression cannot shrink it.
    Write("a.txt", "first version of a");
    Write("sub/b.bin", Noise(c.target == Target::RemovableDisks ? 4 << 20 : 200000, 1));
    Write("empty.txt", "");
    Write("gone.txt", "deleted before the second run");

    struct Step {
        const char* what;
        std::function<void()> change;
        bool full;
        bool differential;
        std::vector<std::string> stored;  // the files the run's archive holds
        size_t files;                     // the files the run reports as backed up
    } steps[] = {
        {"full", [] {}, true, false, {"a.txt", "sub/b.bin", "empty.txt", "gone.txt"}, 4},
        {"incremental",
         [&] {
             Write("a.txt", "second version of a, longer");
             Remove("gone.txt");
             Write("sub/c.txt", "new in the incremental");
         },
         false, false, {"a.txt", "sub/c.txt"}, 2},
        {"first differential", [&] { Write("sub/d.txt", "new in the first differential"); }, false, true, {"sub/d.txt"}, 1},
        {"second differential", [&] { Write("a.txt", "third version of a"); }, false, true, {"a.txt", "sub/d.txt"}, 2},
    };
    std::set<std::string> archives;
    for (const Step& step : steps) {
        step.change();
        if (step.differential) {
            Project().PrjType = projects::BackupType::Differential;
            ASSERT_TRUE(Project().Save()) << Project().GetError().Text();
        }
        const std::string catalogueBefore = Read(Catalogue());
        const size_t logFrom = m_home.Log().size();
        const RunEnd end = Run(step.full, c.scheduled);
        const std::string log = m_home.Log().substr(logFrom);
        ASSERT_EQ(end.result, CZkBackupThread::kResultOk) << step.what << "\n" << log;
        EXPECT_EQ(end.errors, 0) << step.what << "\n" << log;

        const std::string added = NewArchive(archives);
        ASSERT_FALSE(added.empty()) << step.what << "\n" << log;
        std::map<std::string, std::string> expected;
        for (const std::string& file : step.stored)
            expected[file] = m_tree.at(file);
        const std::string stored = ExpectArchiveHolds(added, expected, step.what);
        // the last part's line counts the run's files
        const size_t success = log.rfind("Success backing up ");
        ASSERT_NE(success, std::string::npos) << step.what << "\n" << log;
        EXPECT_EQ(log.substr(success, log.find(" file(s)", success) - success),
                  "Success backing up " + std::to_string(step.files))
            << step.what << "\n" << log;

        // A differential run keeps the project's catalogue; the others make theirs the project's.
        const std::string catalogue = Read(Catalogue());
        if (step.differential) {
            EXPECT_EQ(catalogue, catalogueBefore) << step.what;
        } else {
            EXPECT_EQ(stored, catalogue) << step.what;
            EXPECT_NE(catalogue.find("\"a.txt\""), std::string::npos) << step.what;
            EXPECT_EQ(catalogue.find("\"gone.txt\"") == std::string::npos, !m_tree.count("gone.txt")) << step.what;
        }
        EXPECT_EQ(catalogue.find("\"d.txt\""), std::string::npos) << step.what << ": only differential runs saw it";

        // An empty first disk is written without a question; one that holds the last disk of an
        // earlier archive is offered for erasing first, and kept (the default answer).
        std::vector<std::string> wantedQuestions;
        if (c.target == Target::RemovableDisks)
            wantedQuestions = {step.full ? "Please, insert disk 2" : "Borrar USB [" + disk->MountPoint() + "]?"};
        EXPECT_EQ(m_user->TakeAsked(), wantedQuestions) << step.what;
    }
    ExpectNoTemporaryFiles();

    // The archive index lists the archives the runs put in the program's backup folder.
    if (c.target == Target::BackupFolder) {
        std::shared_ptr<CBkProjectArchives> group = m_index.GetProject("Docs", false);
        ASSERT_TRUE(group);
        std::set<std::string> listed;
        for (const auto& entry : group->GetArchives())
            listed.insert(entry->GetName());
        EXPECT_EQ(listed, std::set<std::string>(archives.begin(), archives.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, EndToEndChainTest, ::testing::ValuesIn(kChains),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// A stop at the start of each stage ends the run as cancelled: no new archive, nothing temporary
// left, the catalogue and the archive index as they were; the next run stores what changed.
TEST_F(RunEndToEndTest, AStopAtEachStageLeavesThePreviousBackup) {
    m_cipher = Cipher::Aes256;
    AddProject([&](CBkProject& project) {
        ASSERT_TRUE(project.SetPassword(kPassword));
        project.bStrongEncryption = true;
    });
    m_targetFolder = m_home.config.BackupFolder + "Docs/";
    Write("a.txt", "first version");
    Write("b.bin", Noise(100000, 2));
    ASSERT_EQ(Run(true, false).result, CZkBackupThread::kResultOk) << m_home.Log();
    const std::string catalogue = Read(Catalogue());
    std::set<std::string> archives = Archives();
    ASSERT_EQ(archives.size(), 1u);

    int version = 1;
    for (const char* stage : {"LimitTaskAmount", "Initialise", "LockCriticalResources", "LoadCatalogue", "NameArchives",
                              "SizeVolumes", "TakeShadowCopies", "Collect", "OpenArchive", "WriteArchive", "StoreFile",
                              "CloseAndPlaceArchive"}) {
        Write("a.txt", "version " + std::to_string(++version));
        m_starter.HoldAt(stage);
        platform::ThreadHandle run = testsupport::RunHome::Start(*m_control);
        ASSERT_EQ(m_starter.reached.Wait(60000), platform::WaitResult::Signalled) << stage;
        m_control->Stop();
        m_starter.release.Set();
        ASSERT_EQ(run.Wait(120000), platform::WaitResult::Signalled) << stage;
        const RunEnd end = m_starter.TakeEnd().value_or(RunEnd{});
        EXPECT_EQ(end.result, CZkBackupThread::kResultCancelled) << stage << "\n" << m_home.Log();
        EXPECT_EQ(Archives(), archives) << stage;
        EXPECT_EQ(Read(Catalogue()), catalogue) << stage;
        std::shared_ptr<CBkProjectArchives> group = m_index.GetProject("Docs", false);
        EXPECT_EQ(group ? group->GetArchives().size() : 0u, 1u) << stage;
        ExpectNoTemporaryFiles();
        EXPECT_FALSE(m_control->IsRunning()) << stage;
    }
    m_starter.HoldAt("");

    const RunEnd end = Run(false, false);
    ASSERT_EQ(end.result, CZkBackupThread::kResultOk) << m_home.Log();
    const std::string added = NewArchive(archives);
    ASSERT_FALSE(added.empty());
    const std::string stored = ExpectArchiveHolds(added, {{"a.txt", m_tree.at("a.txt")}}, "after the stops");
    EXPECT_EQ(stored, Read(Catalogue()));
}

// The project saved again while its run works (the editor's OK) is not what the archive stores:
// the run stores the project file it started with, which tells what the archive holds.
TEST_F(RunEndToEndTest, TheArchiveHoldsTheProjectFileTheRunStartedWith) {
    AddProject([](CBkProject& project) { project.Description = "Como empezó"; });
    m_targetFolder = m_home.config.BackupFolder + "Docs/";
    Write("a.txt", "first version");
    const std::string started = Read(ProjectFolder() + "project.cfg");
    m_starter.HoldAt("Collect");
    platform::ThreadHandle run = testsupport::RunHome::Start(*m_control);
    ASSERT_EQ(m_starter.reached.Wait(60000), platform::WaitResult::Signalled);
    {
        CBkProject edited(Project());
        edited.Description = "Cambiado durante el backup";
        edited.bRemoveUnexisting = false;
        ASSERT_TRUE(edited.Save());
    }
    ASSERT_NE(Read(ProjectFolder() + "project.cfg"), started);
    m_starter.HoldAt("");
    m_starter.release.Set();
    ASSERT_EQ(run.Wait(120000), platform::WaitResult::Signalled);
    ASSERT_EQ(m_starter.TakeEnd().value_or(RunEnd{}).result, CZkBackupThread::kResultOk) << m_home.Log();
    std::set<std::string> known;
    const std::string added = NewArchive(known);
    ASSERT_FALSE(added.empty());
    const std::string out = m_home.dir / "extracted";
    std::string output;
    ASSERT_EQ(testsupport::RunProgram({"7z", "x", "-y", "-o" + out, m_targetFolder + added, "project.cfg"}, &output), 0)
        << output;
    EXPECT_EQ(Read(out + "/project.cfg"), started);
}

// A project whose archive spans removable disks, on a loop-mounted disk at `mountPoint` (named by the
// drive record `drive`, its mount point unless told), holding 4 MiB that need two disks.
class SpanningRunTest : public RunEndToEndTest {
protected:
    bool MountDisk(const std::string& name) {
        m_disk.emplace(m_home.dir, m_home.dir / name, "QB_" + name);
        return m_disk->Skip().empty();
    }
    void AddSpanningProject(const std::string& drive) {
        AddProject([&](CBkProject& project) {
            project.Target.iTargetType = projects::TargetType::RemovableDrive;
            project.Target.drive.Drive = drive;
            project.Target.drive.DriveType = platform::DriveType::Removable;
        });
        m_targetFolder = m_disk->MountPoint() + "/Docs/";
        m_user->diskFolder = m_targetFolder;
        Write("a.txt", "first version of a");
        Write("sub/b.bin", Noise(4 << 20, 7));
    }
    // The run's archive holds the tree, gathered from the disk and the shelf.
    void ExpectWholeArchive(const RunEnd& end) {
        ASSERT_EQ(end.result, CZkBackupThread::kResultOk) << m_home.Log();
        std::set<std::string> known;
        const std::string added = NewArchive(known);
        ASSERT_FALSE(added.empty()) << m_home.Log();
        EXPECT_EQ(ExpectArchiveHolds(added, m_tree, "spanned"), Read(Catalogue()));
    }

    std::optional<testsupport::LoopMount> m_disk;
};

// OK at "Please, insert disk 2" with the full disk still in: the run asks again and neither erases
// nor writes over the disk that holds its first part, even where the setting erases every disk.
TEST_F(SpanningRunTest, TheDiskHoldingAPartOfTheRunIsNeverTakenAsTheNext) {
    if (!MountDisk("disk"))
        GTEST_SKIP() << m_disk->Skip();
    m_home.config.iEraseDisk = projects::EraseDisk::Always;
    AddSpanningProject(m_disk->MountPoint());
    m_user->keepFullDisk = 1;
    const RunEnd end = Run(true, false);
    const std::vector<std::string> asked = m_user->TakeAsked();
    ASSERT_EQ(asked.size(), 2u) << testing::PrintToString(asked) << m_home.Log();
    EXPECT_EQ(asked[0], "Please, insert disk 2");
    EXPECT_TRUE(asked[1].starts_with("The disk in the drive holds a part of this backup")) << asked[1];
    EXPECT_TRUE(asked[1].ends_with("\nPlease, insert disk 2")) << asked[1];
    ExpectWholeArchive(end);
}

// The drive named by its device; the second disk is mounted under another name than the first
// (as a desktop mounts each disk under its label): the rest of the archive goes where it is now.
TEST_F(SpanningRunTest, EachDiskIsWrittenWhereItIsMountedNow) {
    if (!MountDisk("A"))
        GTEST_SKIP() << m_disk->Skip();
    AddSpanningProject(m_disk->Device());
    m_user->inserted = [this] {
        const bool atA = m_disk->MountPoint() == std::string(m_home.dir / "A");
        ASSERT_TRUE(m_disk->Remount(m_home.dir / (atA ? "B" : "A")));
        m_targetFolder = m_disk->MountPoint() + "/Docs/";
        m_user->diskFolder = m_targetFolder;
    };
    const RunEnd end = Run(true, false);
    EXPECT_EQ(m_user->TakeAsked(), std::vector<std::string>{"Please, insert disk 2"}) << m_home.Log();
    EXPECT_EQ(m_targetFolder, m_home.dir / "B/Docs/");
    ExpectWholeArchive(end);
    ExpectNoTemporaryFiles();
}

// A first disk with no room takes no part: the next disk is asked for before anything is written.
TEST_F(SpanningRunTest, AFullFirstDiskTakesNoPart) {
    if (!MountDisk("disk"))
        GTEST_SKIP() << m_disk->Skip();
    AddSpanningProject(m_disk->MountPoint());
    Remove("sub/b.bin");
    fs::create_directories(m_targetFolder);
    {
        std::ofstream filler(m_targetFolder + "filler.bin", std::ios::binary);
        const std::string block(1 << 16, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    const RunEnd end = Run(true, false);
    const std::vector<std::string> asked = m_user->TakeAsked();
    ASSERT_EQ(asked.size(), 2u) << testing::PrintToString(asked) << m_home.Log();
    EXPECT_EQ(asked[0], "Borrar USB [" + m_disk->MountPoint() + "]?");
    EXPECT_EQ(asked[1], "Please, insert disk 2");
    EXPECT_EQ(m_user->TakeSeen(), std::vector<std::string>{"filler.bin"}) << "nothing was written on the full disk";
    ExpectWholeArchive(end);
}

// A run that starts in the second an earlier archive of the project was named in takes the next
// free second: no run fails for a name taken.
TEST_F(RunEndToEndTest, RunsWithinOneSecondGetNamesOfTheirOwn) {
    AddProject([](CBkProject&) {});
    m_targetFolder = m_home.config.BackupFolder + "Docs/";
    Write("a.txt", "first");
    const platform::Time now = platform::Time::Now();
    fs::create_directories(m_targetFolder);
    std::set<std::string> taken;
    for (int second = 0; second < 2; ++second) {
        const std::string name = "Docs" + engine::FinalArchiveSuffix(now + second);
        std::ofstream(m_targetFolder + name) << "an archive made in that second";
        taken.insert(name);
    }
    const RunEnd first = Run(true, false, true);
    ASSERT_EQ(first.result, CZkBackupThread::kResultOk) << m_home.Log();
    Write("a.txt", "second");
    const RunEnd second = Run(false, false, true);
    ASSERT_EQ(second.result, CZkBackupThread::kResultOk) << m_home.Log();
    EXPECT_EQ(Archives().size(), 4u) << testing::PrintToString(Archives());
    for (const std::string& name : taken)
        EXPECT_EQ(Read(m_targetFolder + name), "an archive made in that second");
}

// A power cut right after the run: the archive it reported as written is on the disk, whole.
TEST_F(RunEndToEndTest, APowerCutAfterTheRunKeepsItsArchive) {
    testsupport::LoopMount disk(m_home.dir, m_home.dir / "disk", "QB_DISK", "ext4", "commit=300");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    AddProject([&](CBkProject& project) {
        project.Target.iTargetType = projects::TargetType::OtherFolder;
        project.Target.sFolder = disk.MountPoint() + "/target/";
    });
    fs::create_directories(disk.MountPoint() + "/target");
    m_targetFolder = disk.MountPoint() + "/target/";
    Write("a.txt", "kept through a power cut");
    Write("b.bin", Noise(300000, 3));
    ASSERT_EQ(Run(true, false).result, CZkBackupThread::kResultOk) << m_home.Log();
    const std::set<std::string> archives = Archives();
    ASSERT_EQ(archives.size(), 1u);

    const auto cut = testsupport::LoopMount::AfterPowerCut(disk, m_home.dir, m_home.dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    m_targetFolder = cut->MountPoint() + "/target/";
    EXPECT_EQ(Archives(), archives);
    ExpectArchiveHolds(*archives.begin(), m_tree, "after the power cut");
}

// The libraries of mail, the power-off, encryption, discs, snapshots, bzip2, drive labels and the
// mount table, some of which bring many others with them, are mapped only once the run needs them:
// a run that uses none of them does not hold their pages nor pays for their loading. Every run
// reads the mount table (where its roots and target lie), with libmount, which brings libblkid.
std::vector<std::string> LibrariesMapped(const std::vector<std::string>& names) {
    std::vector<std::string> mapped;
    for (const std::string& name : names) {
        if (testsupport::LibraryMapped(name))
            mapped.push_back(name);
    }
    return mapped;
}

TEST_F(RunEndToEndTest, LibrariesAreLoadedOnlyForWhatTheRunDoes) {
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    // This test counts among them as it runs.
    if (tests.successful_test_count() + tests.failed_test_count() + tests.skipped_test_count() > 1)
        GTEST_SKIP() << "earlier tests of this process may have loaded them: run this test alone, as ctest does";
    const std::vector<std::string> onDemand = {"libcurl.so", "libdbus-1.so",    "libcrypto.so", "libburn.so",
                                               "libisofs.so", "libbtrfsutil.so", "libbz2.so",    "libblkid.so",
                                               "libmount.so"};
    const std::vector<std::string> mountTable = {"libblkid.so", "libmount.so"};
    EXPECT_EQ(LibrariesMapped(onDemand), std::vector<std::string>{}) << "before the run";
    AddProject([](CBkProject&) {});
    m_targetFolder = m_home.config.BackupFolder + "Docs/";
    Write("a.txt", "plain");
    ASSERT_EQ(Run(true, false).result, CZkBackupThread::kResultOk) << m_home.Log();
    EXPECT_EQ(LibrariesMapped(onDemand), mountTable);
    std::set<std::string> known = Archives();

    m_cipher = Cipher::Aes256;
    ASSERT_TRUE(Project().SetPassword(kPassword));
    Project().bStrongEncryption = true;
    ASSERT_TRUE(Project().Save()) << Project().GetError().Text();
    Write("a.txt", "encrypted");
    ASSERT_EQ(Run(true, false).result, CZkBackupThread::kResultOk) << m_home.Log();
    EXPECT_EQ(LibrariesMapped(onDemand), (std::vector<std::string>{"libcrypto.so", "libblkid.so", "libmount.so"}));
    const std::string encrypted = NewArchive(known);
    ASSERT_FALSE(encrypted.empty());
    ExpectArchiveHolds(encrypted, m_tree, "the encrypted run");
}

}  // namespace
