#pragma once
// A backup run with its real stages up to the opened archive, started the way the task monitor and
// the scheduler start runs. The writing stages are stood in for unless the starter asks for the real
// ones: by default they add the two extra entries and close the archive, so that the archive the
// set-up opened can be checked with 7z. What the run built is recorded when it finishes. A disc
// target's recorder is a stand-in.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/PathText.h"
#include "engine/run/CZkBackupThread.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "tests/engine/run/RunHome.h"

namespace testsupport {

struct ProbeOutcome {
    int32_t result = 1;
    int errors = 0;
    int warnings = 0;
    std::string worstMessage;
    std::string temporaryName;
    std::string finalName;
    std::string targetFolder;
    int32_t inPlace = -1;
    int64_t targetSize = 0;
    int64_t targetFree = 0;
    int32_t volumesPerDisk = 0;
    int32_t firstDiskVolumes = 0;
    uint32_t volumeSize = 0;
    uint32_t shortfall = 0;
    bool nothingNew = false;
    bool catalogueChanged = false;
    int64_t newFileRootCount = 0;
    bool archiveOpened = false;
    bool passwordSet = false;
    bool strongEncryption = false;
    uint8_t pwdExists = 0;
    std::vector<std::string> selected;  // root path + folder + name of each selected file
    // Each root's path inside a snapshot, "" for a root read live.
    std::vector<std::string> mappedRoots;
    // Every catalogue entry: root path + folder + name -> archive number.
    std::map<std::string, int32_t> catalogue;
    std::vector<CZkBkExtraEntry> extraEntries;
    std::string newCatalogueFile;
    // The new catalogue file as the writing stage found it (the run removes it at its end).
    std::optional<std::filesystem::file_status> newCatalogueStatus;
    uint64_t newCatalogueSize = 0;
};

class ProbeRun;

class ProbeRunStarter : public CZkBackupThreadStarter {
public:
    std::shared_ptr<platform::DiscRecorder> recorder;
    std::vector<std::string> recorderAddresses;
    // Runs in place of the writing stages; the default adds the extra entries and closes.
    std::function<void(platform::ArchiveObject&, const std::vector<CZkBkExtraEntry>&)> write;
    // Set: the real writing and closing stages run instead.
    bool realWriting = false;
    // Called on the run's thread once the snapshots are taken (or not), and before each selected
    // file is stored.
    std::function<void(ProbeRun&)> afterShadowCopies;
    std::function<void(ProbeRun&)> beforeStore;
    std::function<void(ProbeRun&)> beforeNotices;

    std::optional<ProbeOutcome> Outcome(const std::string& project) {
        std::lock_guard lock(mutex);
        const auto it = outcomes.find(project);
        return it == outcomes.end() ? std::nullopt : std::optional<ProbeOutcome>(it->second);
    }
    void Forget(const std::string& project) {
        std::lock_guard lock(mutex);
        outcomes.erase(project);
    }

    std::mutex mutex;
    std::map<std::string, ProbeOutcome> outcomes;

protected:
    std::unique_ptr<CZkBackupThread> MakeRun() override;
};

class ProbeRun : public CZkBackupThread {
public:
    explicit ProbeRun(ProbeRunStarter& starter) : m_starter(starter) {}

    const std::string& FinalArchiveName() const { return GetTargetWriter()->Names().finalName; }

protected:
    std::shared_ptr<platform::DiscRecorder> MakeDiscRecorder(const std::string&) override { return m_starter.recorder; }
    std::vector<std::string> ListRecorderAddresses() override { return m_starter.recorderAddresses; }

    // The medium as the sizing found it.
    engine::VolumeSizing SizeVolumes(engine::TargetKind kind, CZkBkRunTarget& target) override {
        engine::VolumeSizing sizing = CZkBackupThread::SizeVolumes(kind, target);
        m_outcome.targetSize = target.MediumSize();
        m_outcome.targetFree = target.MediumFreeSpace();
        return sizing;
    }
    CZkBkRootSources TakeShadowCopies() override {
        CZkBkRootSources sources = CZkBackupThread::TakeShadowCopies();
        for (const CZkBkRootSource& source : sources)
            m_outcome.mappedRoots.push_back(source.snapshot ? source.base : std::string());
        if (m_starter.afterShadowCopies)
            m_starter.afterShadowCopies(*this);
        return sources;
    }
    void StoreFile(CZkBkOpenedArchive& archive, const CZkBkArchiveFile& file, CZkBkFileToStore item) override {
        if (m_starter.beforeStore)
            m_starter.beforeStore(*this);
        CZkBackupThread::StoreFile(archive, file, std::move(item));
    }
    std::unique_ptr<CBkProjectFileList> LoadCatalogue() override {
        std::unique_ptr<CBkProjectFileList> catalogue = CZkBackupThread::LoadCatalogue();
        m_catalogue = catalogue.get();  // the run keeps it to its end
        return catalogue;
    }
    CZkBkSelection Collect(CBkProjectFileList& catalogue, const CZkBkRootSources& sources) override {
        CZkBkSelection selection = CZkBackupThread::Collect(catalogue, sources);
        m_outcome.nothingNew = selection.NothingNew();
        m_outcome.catalogueChanged = selection.catalogueChanged;
        std::set<const CZkBkSelectedRoot*> withFiles;
        for (const CZkBkSelectedFile& file : selection.files)
            withFiles.insert(file.root);
        m_outcome.newFileRootCount = static_cast<int64_t>(withFiles.size());
        return selection;
    }
    std::unique_ptr<CZkBkOpenedArchive> OpenArchive(const CZkBkSelection& selection,
                                                    const CZkBkArchiveKey& key) override {
        m_outcome.passwordSet = key.HasPassword();
        m_outcome.strongEncryption = key.encryption == platform::ArchiveEncryption::aes256;
        return CZkBackupThread::OpenArchive(selection, key);
    }
    CZkBkWritten WriteArchive(CZkBkSelection selection, CZkBkOpenedArchive& opened) override {
        // Taken here: the real writing stage drops from the catalogue what it could not store.
        for (const CZkBkSelectedFile& file : selection.files)
            m_outcome.selected.push_back(file.Folder().Path + file.entry->Folder + file.entry->FileName);
        m_outcome.extraEntries = opened.extraEntries;
        m_outcome.newCatalogueFile = opened.newCatalogueFile;
        if (m_starter.realWriting)
            return CZkBackupThread::WriteArchive(std::move(selection), opened);
        m_outcome.archiveOpened = true;
        if (std::filesystem::exists(opened.newCatalogueFile)) {
            m_outcome.newCatalogueStatus = std::filesystem::status(opened.newCatalogueFile);
            m_outcome.newCatalogueSize = std::filesystem::file_size(opened.newCatalogueFile);
        }
        // The stand-in reports no progress (the counts the test reads stay the collect stage's) and
        // leaves every volume where the archive layer wrote it.
        platform::ArchiveObject& archive = opened.Archive();
        archive.ArchiveSetProgressCallback(nullptr);
        archive.ArchiveSetVolumeCallback(nullptr);
        if (m_starter.write) {
            m_starter.write(archive, opened.extraEntries);
            return {};
        }
        for (const CZkBkExtraEntry& entry : opened.extraEntries)
            archive.ArchiveAddFile(entry.path, entry.name);
        // The writing stages would place it; here it stays under its temporary name for the test.
        archive.ArchiveClose();
        return {};
    }
    void SendNotices(const platform::Time& namingTime) override {
        if (m_starter.beforeNotices)
            m_starter.beforeNotices(*this);
        CZkBackupThread::SendNotices(namingTime);
    }
    CZkBkPlacement CloseAndPlaceArchive(CZkBkOpenedArchive& archive, CZkBkWritten written) override {
        if (m_starter.realWriting)
            return CZkBackupThread::CloseAndPlaceArchive(archive, std::move(written));
        return CZkBkPlacement::Dropped;
    }

    void Finish() override {
        ProbeOutcome& o = m_outcome;
        o.result = GetResultCode();
        o.errors = GetErrorCount();
        o.warnings = GetWarningCount();
        o.worstMessage = GetWorstMessage();
        if (const CZkBkTargetWriter* writer = GetTargetWriter()) {
            o.temporaryName = writer->Names().temporaryName;
            o.finalName = writer->Names().finalName;
            o.targetFolder = common::GetFileDir(o.temporaryName);
            o.volumesPerDisk = writer->Sizing().volumesPerDisk;
            o.firstDiskVolumes = writer->Sizing().firstDiskVolumes;
            o.volumeSize = writer->Sizing().volumeSize;
            o.shortfall = writer->Sizing().firstVolumeShortfall;
        }
        o.inPlace = KeepsArchiveInPlace() ? 1 : 0;
        if (m_catalogue) {
            o.pwdExists = m_catalogue->PwdExists;
            for (const auto& folder : m_catalogue->Folders)
                for (const CBkFileEntry& entry : folder->GetEntries())
                    o.catalogue[folder->Path + entry.Folder + entry.FileName] = entry.ArchiveNumber;
        }
        {
            std::lock_guard lock(m_starter.mutex);
            m_starter.outcomes[GetProject().GetName()] = o;
        }
        CZkBackupThread::Finish();
    }

private:
    ProbeRunStarter& m_starter;
    ProbeOutcome m_outcome;
    const CBkProjectFileList* m_catalogue = nullptr;
};

inline std::unique_ptr<CZkBackupThread> ProbeRunStarter::MakeRun() { return std::make_unique<ProbeRun>(*this); }

// A program home whose runs are probe runs.
class ProbeRunHome : public RunHome {
public:
    ProbeRunHome() {
        index.Load();
        OpenManager(starter, &index);
    }
    ~ProbeRunHome() { CloseManager(); }

    // Starts a run as the task monitor (manual) or the scheduler (scheduled) does and waits for its end.
    ProbeOutcome Run(CBkRunControl& control, bool scheduled = false, bool full = false) {
        starter.Forget(control.GetProject()->GetName());
        platform::ThreadHandle run = Start(control, scheduled ? 0x51 : 0, full);
        EXPECT_EQ(run.Wait(60000), platform::WaitResult::Signalled);
        return starter.Outcome(control.GetProject()->GetName()).value_or(ProbeOutcome{});
    }

    ProbeRunStarter starter;
    CBkArchiveIndex index{&config};
};

}  // namespace testsupport
