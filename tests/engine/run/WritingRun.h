#pragma once
// A backup run whose stages before the writing stage are played by the test: the catalogue is
// loaded and brought up to date from a real tree of files (new and changed files with archive number
// 0, vanished files dropped), the archive is named in the target folder and opened in volumes, and
// the real writing, closing and placing stages follow, with the real clean-up and finish.
// Run on the test's own thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/CLogFile.h"
#include "engine/run/CZkBackupThread.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkProjectOwner.h"
#include "projects/tasks/CBkRunControl.h"

namespace testsupport {

class WritingOwner : public CBkProjectOwner {
public:
    CZkBkConfig& GetConfiguration() override { return config; }
    CLogFile* GetBackupLog() override { return &log; }
    CZkErrorCounter* GetErrorCounter() override { return nullptr; }
    CBkArchiveIndex* GetArchiveIndex() override { return index.get(); }

    CZkBkConfig config;
    CLogFile log;
    std::unique_ptr<CBkArchiveIndex> index;
};

struct WritingSetup {
    std::string targetFolder;   // ends with "/"
    std::string archiveName;    // the final name, without the folder
    uint64_t volumeSize = 0x80000000u;
    int32_t volumesPerDisk = 1;
    int32_t firstDiskVolumes = 1;
    // A disc target: the parts are burned in this recorder (index 0), whose disc has this much room.
    std::shared_ptr<platform::DiscRecorder> recorder;
    int64_t discFreeSpace = 700 * 1024 * 1024;
    // Called once the archive is open, before the writing stage.
    std::function<void(class WritingRun&)> afterOpen;
    // Called before each selected file is stored, once the open test made ahead of it is done.
    std::function<void(class WritingRun&, const CBkFileEntry&)> beforeStore;
};

class WritingRun : public CZkBackupThread {
public:
    explicit WritingRun(WritingSetup setup) : m_setup(std::move(setup)) {}

    std::string TemporaryArchive() const { return m_setup.targetFolder + "Docs_t$$$.zip"; }
    CBkProjectFileList& Catalogue() { return *m_catalogue; }
    void SetCatalogueChanged() { m_catalogueChanged = true; }
    // Whether the open test of the file about to be stored was made ahead of it.
    bool TestedAhead() const { return m_testedAhead != nullptr; }

    // Called when the target writer prepares a new removable disk.
    std::function<void(WritingRun&)> onNewDisk;
    // Called after each selected file was stored, with the number of files stored so far.
    std::function<void(WritingRun&, size_t)> afterStore;

protected:
    // The stages before the archive are played by OpenArchive below.
    void Initialise() override {}
    void LoadCatalogue() override {}
    void NameArchives() override {}
    void SizeVolumes() override {}
    void TakeShadowCopies() override {}
    void Collect() override {}
    void StoreFile(std::pair<CBkFileEntry*, CBkFileListFolder*>& item) override {
        if (m_setup.beforeStore)
            m_setup.beforeStore(*this, *item.first);
        CZkBackupThread::StoreFile(item);
        if (afterStore)
            afterStore(*this, ++m_stored);
    }
    bool ReadTargetVolumeInfo() override {
        if (onNewDisk)
            onNewDisk(*this);
        return true;
    }
    void OpenArchive() override {
        namespace fs = std::filesystem;
        m_catalogue = std::make_unique<CBkProjectFileList>();
        const std::string previous = m_project->GetFolderPath() + "/" + kCatalogueName;
        if (!m_fullBackup && fs::is_regular_file(previous) && !m_catalogue->Load(previous))
            Fail("catalogue not read: " + m_catalogue->GetError().Text());
        bool anyNew = false;
        for (int r = 0; r < m_project->GetRootCount(); ++r) {
            const CBkRootItem& root = *m_project->GetRoot(r);
            const auto id = static_cast<uint32_t>(root.GetId());
            CBkFileListFolder* folder = m_catalogue->FindFolderById(id);
            if (!folder) {
                m_catalogue->Folders.push_back(std::make_unique<CBkFileListFolder>(m_catalogue.get(), root.GetRootPath(), id));
                folder = m_catalogue->Folders.back().get();
            }
            CBkFileListFolder scratch(nullptr, root.GetRootPath(), id);
            for (const auto& item : fs::recursive_directory_iterator(root.GetRootPath())) {
                if (!item.is_regular_file())
                    continue;
                const std::string relative = fs::relative(item.path(), root.GetRootPath()).string();
                const size_t slash = relative.rfind('/');
                CBkFileEntry entry;
                entry.Folder = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
                entry.FileName = slash == std::string::npos ? relative : relative.substr(slash + 1);
                entry.Size = static_cast<int64_t>(item.file_size());
                entry.Time = platform::Time(std::chrono::duration_cast<std::chrono::seconds>(
                                                std::chrono::file_clock::to_sys(item.last_write_time()).time_since_epoch())
                                                .count());
                entry.Attributes = 0x20;
                entry.State = projects::EntryState::New;
                const CBkFileEntry* known = folder->FindEntry(entry.Folder, entry.FileName);
                if (known && known->Size == entry.Size && known->Time == entry.Time)
                    continue;
                scratch.AppendEntry(entry);
                anyNew = true;
            }
            for (CBkFileEntry& entry : folder->EditEntries()) {
                if (!fs::exists(root.GetRootPath() + entry.Folder + entry.FileName)) {
                    entry.State = projects::EntryState::Delete;
                    m_catalogueChanged = true;
                }
            }
            folder->PurgeDeleted();
            folder->AddEntries(scratch);
        }
        m_nothingNew = !anyNew && !m_catalogueChanged;
        if (m_nothingNew)
            return;
        m_temporaryArchiveName = TemporaryArchive();
        m_finalArchiveName = m_setup.targetFolder + m_setup.archiveName;
        m_sizing.volumesPerDisk = m_setup.volumesPerDisk;
        m_sizing.firstDiskVolumes = m_setup.firstDiskVolumes;
        m_targetKind = m_setup.recorder ? engine::TargetKind::BurnedDisc : engine::ChooseTargetKind(m_project->Target);
        if (m_setup.recorder) {
            m_discRecorder = m_setup.recorder;
            m_recorderIndex = 0;
            m_targetFreeSpace = m_setup.discFreeSpace;
        }
        ReadPassword();
        m_archive = std::make_unique<platform::ArchiveObject>();
        CreateTargetWriter();
        if (!m_archive->ArchiveOpen(m_temporaryArchiveName, platform::ArchiveOpenMode::createVolumes, m_setup.volumeSize))
            Fail("Failed create ZipFile [" + m_temporaryArchiveName + "]");
        EncryptArchive();
        if (m_setup.afterOpen)
            m_setup.afterOpen(*this);
    }

private:
    WritingSetup m_setup;
    size_t m_stored = 0;
};

}  // namespace testsupport
