#include "engine/run/CZkBackupThread.h"

#include <algorithm>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "engine/discs/ClearDriveCheck.h"
#include "engine/discs/DiscWindows.h"
#include "engine/run/CZkBackupThreadException.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "engine/run/RunMessageBox.h"
#include "platform/burn/DiscDevices.h"
#include "platform/burn/LibburnRecorder.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/FileSystem.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

constexpr int64_t kDiscBlock = 2048;

// Nothing on the medium but what a fresh file system brings along. A Linux file system never shows
// all its bytes free, so the free space alone cannot tell.
bool HoldsNoFiles(const std::string& root) {
    platform::DirectoryReader reader;
    if (!reader.Open(root, platform::DirectoryReader::Detail::KindOnly))
        return false;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        if (item.name != "lost+found")
            return false;
    }
    return !reader.GetError().IsSet();
}

}  // namespace

std::string CZkBackupThread::GetTargetDriveRoot() const {
    const std::string root = m_request.project->Target.drive.GetCurrentRoot();
    return root.empty() ? root : common::AddBackslash(root);
}

std::vector<std::string> CZkBackupThread::ListRecorderAddresses() {
    std::vector<std::string> addresses;
    for (const platform::DiscDevice& device : platform::ListDiscDevices())
        addresses.push_back(device.address);
    return addresses;
}

std::shared_ptr<platform::DiscRecorder> CZkBackupThread::MakeDiscRecorder(const std::string& address) {
    return std::make_shared<platform::LibburnRecorder>(platform::ListDiscDevices(), address);
}

void CZkBackupThread::OpenDiscRecorder() {
    const CDiskDrive& drive = m_request.project->Target.drive;
    // The drive is named by its device, or by the mount point of the disc in it.
    std::string address = drive.Drive;
    if (const std::optional<platform::Drive> mounted = CDiskDrive::FindMounted(drive.Drive); mounted && !mounted->device.empty())
        address = mounted->device;
    const std::vector<std::string> addresses = ListRecorderAddresses();
    const auto found = std::find(addresses.begin(), addresses.end(), address);
    if (found == addresses.end()) {
        m_recorderIndex = -1;
        Fail("Target drive [" + drive.Drive + "] is absent!");
    }
    m_recorderIndex = static_cast<int32_t>(found - addresses.begin());
    m_discRecorder = MakeDiscRecorder(address);
    Log(kLogGeneral, "CD/DVD drive detected [" + address + "]");
    FlushLog();
}

bool CZkBackupThread::ReadTargetVolumeInfo() {
    m_targetSize = 0;
    m_targetFreeSpace = 0;
    if (m_request.project->Target.iTargetType != projects::TargetType::RemovableDrive)
        return true;
    const std::optional<platform::Drive> drive = CDiskDrive::FindMounted(m_request.project->Target.drive.Drive);
    if (!drive)
        return false;
    uint64_t free = 0, total = 0;
    common::GetDiskSpace(drive->mount.mountPoint, &free, &total);
    m_targetFreeSpace = static_cast<int64_t>(free);
    m_targetSize = static_cast<int64_t>(total);
    return true;
}

bool CZkBackupThread::HasWritableDisc() {
    m_targetSize = 0;
    m_targetFreeSpace = 0;
    if (m_request.project->Target.iTargetType != projects::TargetType::RemovableDrive)
        return true;
    if (!m_discRecorder || m_discRecorder->DiscGetMediaType() == platform::DiscMediaType::Unknown)
        return false;
    // Room left to write, or data an erase can remove.
    if (m_discRecorder->DiscGetFreeSpace() == 0 && !m_discRecorder->DiscIsErasable())
        return false;
    return GetDiscSpace(kFreeSpace | kTotalSize);
}

bool CZkBackupThread::GetTargetDiskSpace(int flags) {
    std::string path;
    switch (m_request.project->Target.iTargetType) {
    case projects::TargetType::RemovableDrive:
        path = GetTargetDriveRoot();
        break;
    case projects::TargetType::BackupFolder:
        path = m_request.project->GetConfig().BackupFolder;
        break;
    case projects::TargetType::OtherFolder:
        path = m_request.project->Target.sFolder;
        break;
    }
    // A folder still to be made is measured on the file system that will hold it.
    while (!path.empty() && path != "/" && !platform::IsFolder(path))
        path = common::GetFileDir(common::RemoveBackslash(path));
    uint64_t free = 0, total = 0;
    if (path.empty() || !common::GetDiskSpace(path, &free, &total))
        return false;
    if (flags & kFreeSpace)
        m_targetFreeSpace = static_cast<int64_t>(free);
    if (flags & kTotalSize)
        m_targetSize = static_cast<int64_t>(total);
    return true;
}

bool CZkBackupThread::GetDiscSpace(int flags) {
    if (m_request.project->Target.iTargetType != projects::TargetType::RemovableDrive)
        return true;
    if (!m_discRecorder || m_discRecorder->DiscGetMediaType() == platform::DiscMediaType::Unknown)
        return false;
    if (flags & kFreeSpace)
        m_targetFreeSpace = static_cast<int64_t>(m_discRecorder->DiscGetFreeSpace()) * kDiscBlock;
    if (flags & kTotalSize)
        m_targetSize = static_cast<int64_t>(m_discRecorder->DiscGetCapacity()) * kDiscBlock;
    return true;
}

void CZkBackupThread::ThrowCancelled() {
    // A stop request that ended the wait is answered here: it must not cancel the next run.
    m_request.runControl->GetStopEvent().ResetEvent();
    m_resultCode = kResultCancelled;
    throw CZkBackupThreadException(kCancelText);
}

bool CZkBackupThread::AskToErase(const std::string& drive) {
    platform::ui::Prompt prompt;
    prompt.text = "Borrar USB [" + drive + "]?";
    prompt.buttons = platform::ui::Buttons::YesNoCancel;
    prompt.icon = platform::ui::Icon::Question;
    prompt.defaultAnswer = platform::ui::Answer::No;
    // Only attended runs ask, so the question goes to the user's prompter.
    const platform::ui::Answer answer = engine::AskAndLog(
        prompt,
        [this](int level, const std::string& text) {
            Log(level, text);
            FlushLog();
        },
        kLogGeneral, kLogGeneral, kLogWarning);
    if (answer == platform::ui::Answer::Yes)
        return true;
    if (answer == platform::ui::Answer::No)
        return false;
    ThrowCancelled();
}

bool CZkBackupThread::StartErase(engine::EraseChoice choice, const std::string& drive, const std::string& refusal) {
    switch (choice) {
    case engine::EraseChoice::Keep:
        return false;
    case engine::EraseChoice::Refuse:
        Fail(refusal);
    case engine::EraseChoice::Ask:
        if (!AskToErase(drive))
            return false;
        break;
    case engine::EraseChoice::Erase:
        break;
    }
    Log(kLogGeneral, "Start - Erasing disk [" + drive + "]");
    FlushLog();
    return true;
}

bool CZkBackupThread::EndErase(int result, const std::string& drive, bool disc) {
    const std::string text = "Erasing disk [" + drive + "]";
    if (result == engine::kMediaDone) {
        if (disc)
            GetDiscSpace(kFreeSpace | kTotalSize);
        else
            GetTargetDiskSpace(kFreeSpace | kTotalSize);
        Log(kLogGeneral, "Success - " + text);
        FlushLog();
        return true;
    }
    if (result == engine::kMediaNotStarted) {
        GetTargetDiskSpace(kFreeSpace | kTotalSize);
        Log(kLogWarning, "Not Erased - " + text);
        FlushLog();
        return false;
    }
    if (result == engine::kMediaCancelled) {
        Log(kLogWarning, "Cancel - " + text);
        FlushLog();
        ThrowCancelled();
    }
    Log(kLogError, "Error - " + text);
    FlushLog();
    return false;
}

bool CZkBackupThread::EraseRemovableTarget() {
    const CBkProjectTarget& target = m_request.project->Target;
    if (target.iTargetType != projects::TargetType::RemovableDrive)
        return true;
    GetTargetDiskSpace(kFreeSpace | kTotalSize);
    const std::string root = GetTargetDriveRoot();
    engine::RemovableEraseFacts facts;
    facts.eraseSetting = m_request.project->GetConfig().iEraseDisk;
    facts.unattended = IsUnattended();
    facts.directWrite = target.drive.DirectWrite != 0;
    facts.driveType = target.drive.DriveType;
    facts.empty = m_targetFreeSpace == m_targetSize || HoldsNoFiles(root);
    const std::string drive = target.drive.Drive;
    const engine::EraseChoice choice = engine::DecideRemovableErase(facts);
    if (choice != engine::EraseChoice::Keep && engine::CheckDriveToClear(root).Ok()) {
        // Never a disk that holds what this project backs up.
        std::vector<std::string> roots;
        for (int index = 0; index < m_request.project->GetRootCount(); ++index)
            roots.push_back(m_request.project->GetRoot(index)->GetRootPath());
        if (const auto clearable = engine::CheckDriveToClearKeeping(root, roots); !clearable) {
            Log(kLogWarning, clearable.GetError().Text());
            return EndErase(engine::kMediaNotStarted, drive, false);
        }
    }
    if (!StartErase(choice, drive,
                    "Target disk [" + drive + "] must be erased, but the run is unattended and the erase setting asks first"))
        return true;
    CBkRunControl* control = m_request.runControl.get();
    const int result = engine::ClearDrive(root, true, IsUnattended(), [control] { return control->GetStopEvent().IsSet(); });
    return EndErase(result, drive, false);
}

bool CZkBackupThread::EraseDiscTarget() {
    if (m_request.project->Target.iTargetType != projects::TargetType::RemovableDrive || !m_discRecorder)
        return true;
    GetDiscSpace(kFreeSpace | kTotalSize);
    engine::DiscEraseFacts facts;
    facts.eraseSetting = m_request.project->GetConfig().iEraseDisk;
    facts.unattended = IsUnattended();
    facts.mediaType = m_discRecorder->DiscGetMediaType();
    facts.capacity = m_targetSize;
    facts.freeSpace = m_targetFreeSpace;
    facts.mediumFlag = m_discRecorder->DiscGetMediumFlag();
    const std::string drive = m_request.project->Target.drive.Drive;
    if (!StartErase(engine::DecideDiscErase(facts), drive,
                    "Disc in target drive [" + drive +
                        "] must be erased or formatted, but the run is unattended and the erase setting asks first"))
        return true;
    CBkRunControl* control = m_request.runControl.get();
    const bool format = engine::NeedsFormat(facts.mediaType, facts.capacity);
    const int result = engine::EraseDisc(drive, m_discRecorder, true, format, IsUnattended(),
                                         [control] { return control->GetStopEvent().IsSet(); });
    return EndErase(result, drive, true);
}

class CZkBackupThread::TargetMedia : public CZkBkTargetMedia {
public:
    explicit TargetMedia(CZkBackupThread& run) : m_run(run) {}

    void Say(int level, const std::string& text) override {
        m_run.Log(level, text);
        m_run.FlushLog();
    }
    bool IsUnattended() const override { return m_run.IsUnattended(); }
    std::shared_ptr<platform::ui::Prompter> Prompter() const override { return m_run.GetMainWindow(); }
    bool ReadMedium() override { return m_run.ReadTargetVolumeInfo(); }
    std::string MediumRoot() const override { return m_run.GetTargetDriveRoot(); }
    void EraseMedium() override { m_run.EraseRemovableTarget(); }
    bool HasWritableDisc() override { return m_run.HasWritableDisc(); }
    void EraseDisc() override { m_run.EraseDiscTarget(); }
    int64_t MediumSize() const override { return m_run.m_targetSize; }
    int64_t MediumFreeSpace() const override { return m_run.m_targetFreeSpace; }
    void PublishedCounts(int64_t& files, int64_t& bytes) const override {
        m_run.GetRunControl().GetState(nullptr, &files, &bytes);
    }
    bool IsStopRequested() const override { return engine::IsStopRequested(&m_run.GetRunControl()); }

private:
    CZkBackupThread& m_run;
};

void CZkBackupThread::CreateTargetWriter() {
    CZkBkTargetPlan plan;
    plan.kind = m_targetKind;
    const platform::DriveType driveType = m_request.project->Target.drive.DriveType;
    plan.fixedOrRemote = driveType == platform::DriveType::Fixed || driveType == platform::DriveType::Remote;
    plan.names.temporaryName = m_temporaryArchiveName;
    plan.names.finalName = m_finalArchiveName;
    if (m_targetKind == engine::TargetKind::Drive)
        plan.driveRoot = GetTargetDriveRoot();
    plan.sizing = m_sizing;
    plan.recorder = m_discRecorder;
    plan.recorderIndex = m_recorderIndex;
    m_targetWriter = std::make_unique<CZkBkTargetWriter>(std::make_unique<TargetMedia>(*this), std::move(plan));
    const bool ready = m_targetWriter->Begin();
    m_sizing = m_targetWriter->Sizing();
    m_temporaryArchiveName = m_targetWriter->Names().temporaryName;
    m_finalArchiveName = m_targetWriter->Names().finalName;
    if (ready)
        return;
    if (m_targetWriter->GetStopReason() == CZkBkTargetWriter::Stop::Cancelled)
        ThrowCancelled();
    Fail(m_targetWriter->GetStopText());
}
