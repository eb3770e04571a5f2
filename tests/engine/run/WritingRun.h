#pragma once
// A backup run with the real stages from its set-up to its finish, run on the test's own thread,
// whose target is the test's: the archive is named in the target folder and cut into the test's
// volumes (a disc target's recorder is the test's). The real collect hands its selection to the real
// opening, writing, closing and placing stages, so that what each stage hands the next is what a
// real run hands it.

#include <functional>
#include <memory>
#include <string>

#include "common/CLogFile.h"
#include "engine/run/CZkBackupThread.h"
#include "engine/run/CZkBkOpenedArchive.h"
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
    // Whether the open test of the file about to be stored was made ahead of it.
    bool TestedAhead() const { return m_testedAhead; }

    // Called when the target writer prepares a new removable disk.
    std::function<void(WritingRun&)> onNewDisk;
    // Called after each selected file was stored, with the number of files stored so far.
    std::function<void(WritingRun&, size_t)> afterStore;

protected:
    // The test's target: a new removable disk is the test's to prepare.
    class Target : public CZkBkRunTarget {
    public:
        Target(WritingRun& run, const CBkProject& project, CBkRunControl& control)
            : CZkBkRunTarget(run, project, control), m_run(run) {}
        bool ReadTargetVolumeInfo() override {
            if (m_run.onNewDisk)
                m_run.onNewDisk(m_run);
            return true;
        }

    private:
        WritingRun& m_run;
    };
    std::unique_ptr<CZkBkRunTarget> MakeTarget() override {
        return std::make_unique<Target>(*this, GetProject(), GetRunControl());
    }
    // The archive is named in the test's folder; a disc target's recorder is the test's.
    CZkBkTargetPlan NameArchives(CZkBkRunTarget& target) override {
        CZkBkTargetPlan plan;
        plan.names.temporaryName = TemporaryArchive();
        plan.names.finalName = m_setup.targetFolder + m_setup.archiveName;
        plan.kind = m_setup.recorder ? engine::TargetKind::BurnedDisc : engine::ChooseTargetKind(GetProject().Target);
        const platform::DriveType driveType = GetProject().Target.drive.DriveType;
        plan.fixedOrRemote = driveType == platform::DriveType::Fixed || driveType == platform::DriveType::Remote;
        if (plan.kind == engine::TargetKind::Drive)
            plan.driveRoot = target.MediumRoot();
        if (m_setup.recorder) {
            target.TakeRecorder(m_setup.recorder, 0);
            target.SetSpace(0, m_setup.discFreeSpace);
        }
        return plan;
    }
    // Cut into the test's volumes.
    engine::VolumeSizing SizeVolumes(engine::TargetKind, CZkBkRunTarget&) override {
        engine::VolumeSizing sizing;
        sizing.volumeSize = static_cast<uint32_t>(m_setup.volumeSize);
        sizing.volumesPerDisk = m_setup.volumesPerDisk;
        sizing.firstDiskVolumes = m_setup.firstDiskVolumes;
        return sizing;
    }
    CZkBkRootSources TakeShadowCopies() override { return LiveRootSources(); }
    std::unique_ptr<CZkBkOpenedArchive> OpenArchive(const CZkBkSelection& selection,
                                                    const CZkBkArchiveKey& key) override {
        std::unique_ptr<CZkBkOpenedArchive> opened = CZkBackupThread::OpenArchive(selection, key);
        if (opened && m_setup.afterOpen)
            m_setup.afterOpen(*this);
        return opened;
    }
    void StoreFile(CZkBkOpenedArchive& archive, const CZkBkArchiveFile& file, CZkBkFileToStore item) override {
        m_testedAhead = item.tested != nullptr;
        if (m_setup.beforeStore)
            m_setup.beforeStore(*this, *file.entry);
        CZkBackupThread::StoreFile(archive, file, std::move(item));
        if (afterStore)
            afterStore(*this, ++m_stored);
    }
private:
    WritingSetup m_setup;
    size_t m_stored = 0;
    bool m_testedAhead = false;
};

}  // namespace testsupport
