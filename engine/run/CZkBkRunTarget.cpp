/*
 * Prepares the place a backup run writes to: finds or creates it, measures its size and free
 * space, and clears a removable medium or a disc when the settings or the user's answer call for
 * it. CheckTarget drives this, with one path for each kind of target. The measured size and free
 * space are shared members that the erase decisions read, so measuring comes before deciding and
 * is repeated after a successful erase. Refusals, absent targets and cancellation leave as
 * exceptions made by the owner; lesser troubles are logged.
 */
#include "engine/run/CZkBkRunTarget.h"

#include <algorithm>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "engine/discs/ClearDriveCheck.h"
#include "engine/discs/DiscWindows.h"
#include "engine/worker/CZkBkProgressSink.h"
#include "engine/run/RunMessageBox.h"
#include "platform/burn/DiscRecorder.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/FileSystem.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

// The recorder's capacity and free space are multiplied by this to give bytes: 1000 blocks become
// 2048000.
constexpr int64_t kDiscBlock = 2048;
// The run's log levels.
constexpr int kLevelGeneral = 0;
constexpr int kLevelWarning = 2;
constexpr int kLevelError = 3;

// Nothing on the medium but what a fresh file system brings along. A Linux file system never shows
// all its bytes free, so the free space alone cannot tell.
bool HoldsNoFiles(const std::string& root) {
    platform::DirectoryReader reader;
    // A root that cannot be opened counts as holding files, so a medium is never called empty on
    // missing evidence.
    if (!reader.Open(root, platform::DirectoryReader::Detail::KindOnly))
        return false;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        if (item.name != "lost+found")
            return false;
    }
    // The loop can also end on a read error, and a listing cut short proves nothing about the
    // rest.
    return !reader.GetError().IsSet();
}

}  // namespace

CZkBkRunTarget::CZkBkRunTarget(Owner& owner, const CBkProject& project, CBkRunControl& control)
    : m_owner(owner), m_project(project), m_control(control) {}

CZkBkRunTarget::~CZkBkRunTarget() = default;

// True for burned discs as well as mounted drives: both erase paths depend on it, and CheckTarget
// tells the two apart by TargetKind.
bool CZkBkRunTarget::IsRemovableDrive() const {
    return m_project.Target.iTargetType == projects::TargetType::RemovableDrive;
}

std::string CZkBkRunTarget::MediumRoot() const {
    const std::string root = m_project.Target.drive.GetCurrentRoot();
    // An empty root stays empty, so that GetTargetDiskSpace can recognise it and return false.
    return root.empty() ? root : common::AddBackslash(root);
}

void CZkBkRunTarget::SetSpace(int64_t size, int64_t freeSpace) {
    m_size = size;
    m_freeSpace = freeSpace;
}

void CZkBkRunTarget::TakeRecorder(std::shared_ptr<platform::DiscRecorder> recorder, int32_t index) {
    m_recorder = std::move(recorder);
    m_recorderIndex = index;
}

void CZkBkRunTarget::OpenRecorder() {
    const CDiskDrive& drive = m_project.Target.drive;
    // The drive is named by its device, or by the mount point of the disc in it.
    std::string address = drive.Drive;
    // The recorder list is searched by exact address, so a mount point is first turned into its
    // device. When nothing is found mounted, the text is used as it stands, which still matches a
    // drive named by its device.
    if (const std::optional<platform::Drive> mounted = CDiskDrive::FindMounted(drive.Drive); mounted && !mounted->device.empty())
        address = mounted->device;
    const std::vector<std::string> addresses = m_owner.ListRecorderAddresses();
    const auto found = std::find(addresses.begin(), addresses.end(), address);
    if (found == addresses.end())
        throw m_owner.RunFailure("Target drive [" + drive.Drive + "] is absent!");
    // The index is the address's place in the list, counted from 0: the third address gives 2.
    TakeRecorder(m_owner.MakeDiscRecorder(address), static_cast<int32_t>(found - addresses.begin()));
    Say(kLevelGeneral, "CD/DVD drive detected [" + address + "]");
}

bool CZkBkRunTarget::ReadTargetVolumeInfo() {
    // Zeroed first, so that an absent drive does not leave the figures of an earlier measurement
    // behind.
    SetSpace(0, 0);
    if (!IsRemovableDrive())
        return true;
    const std::optional<platform::Drive> drive = CDiskDrive::FindMounted(m_project.Target.drive.Drive);
    if (!drive)
        return false;
    uint64_t free = 0, total = 0;
    common::GetDiskSpace(drive->mount.mountPoint, &free, &total);
    SetSpace(static_cast<int64_t>(total), static_cast<int64_t>(free));
    return true;
}

bool CZkBkRunTarget::HasWritableDisc() {
    SetSpace(0, 0);
    if (!IsRemovableDrive())
        return true;
    // Needs OpenRecorder to have run: without a recorder the answer is the same as for an unknown
    // medium.
    if (!m_recorder || m_recorder->DiscGetMediaType() == platform::DiscMediaType::Unknown)
        return false;
    // Room left to write, or data an erase can remove.
    if (m_recorder->DiscGetFreeSpace() == 0 && !m_recorder->DiscIsErasable())
        return false;
    // Puts the disc's real figures in place of the zeros set above.
    return GetDiscSpace();
}

void CZkBkRunTarget::CheckTarget(engine::TargetKind kind, const engine::ArchiveNames& names) {
    const CBkProjectTarget& target = m_project.Target;
    // A failed measurement only warns; it does not stop the run.
    const auto measure = [this](const std::string& path) {
        if (!GetTargetDiskSpace())
            Say(kLevelWarning, "Cannot get free disk space on [" + path + "]");
    };
    switch (kind) {
    case engine::TargetKind::Folder:
        if (const std::string folder = common::AddBackslash(target.sFolder);
            !common::IsValidPath(folder) && !common::CreateDirTree(folder))
            throw m_owner.RunFailure("Failed create target folder [" + target.sFolder + "]");
        measure(target.sFolder);
        break;
    case engine::TargetKind::LocalDisk:
        measure(m_project.GetConfig().BackupFolder);
        // The project's folder in the backup folder is made when there is something to store.
        break;
    case engine::TargetKind::BurnedDisc:
        // The order matters: the recorder must be there before the disc can be tested, and the
        // disc must be usable before an erase is considered.
        OpenRecorder();
        if (!HasWritableDisc())
            throw m_owner.RunFailure("No writable disk in target drive [" + target.drive.Drive + "]!");
        EraseDiscTarget();
        break;
    case engine::TargetKind::Drive:
        if (!ReadTargetVolumeInfo())
            throw m_owner.RunFailure("Target disk [" + target.drive.Drive + "] is absent!");
        // The erase comes before the folder is made, since clearing the drive afterwards would
        // take the new folder with it.
        EraseRemovableTarget();
        if (!common::IsValidPath(names.targetFolder) && !platform::MakeFolder(names.targetFolder))
            throw m_owner.RunFailure("Failed create folder [" + names.targetFolder + "]");
        break;
    }
}

// Measures the file system that holds the target. On failure it returns false and leaves the
// earlier size and free space untouched, unlike ReadTargetVolumeInfo, which zeroes them first.
bool CZkBkRunTarget::GetTargetDiskSpace() {
    std::string path;
    switch (m_project.Target.iTargetType) {
    case projects::TargetType::RemovableDrive:
        path = MediumRoot();
        break;
    case projects::TargetType::BackupFolder:
        path = m_project.GetConfig().BackupFolder;
        break;
    case projects::TargetType::OtherFolder:
        path = m_project.Target.sFolder;
        break;
    }
    // A folder still to be made is measured on the file system that will hold it.
    while (!path.empty() && path != "/" && !platform::IsFolder(path))
        path = common::GetFileDir(common::RemoveBackslash(path));
    uint64_t free = 0, total = 0;
    if (path.empty() || !common::GetDiskSpace(path, &free, &total))
        return false;
    SetSpace(static_cast<int64_t>(total), static_cast<int64_t>(free));
    return true;
}

// Asks the recorder rather than a mounted file system. A target that is not removable succeeds
// without being measured, and a missing recorder or unknown medium leaves the figures as they
// were.
bool CZkBkRunTarget::GetDiscSpace() {
    if (!IsRemovableDrive())
        return true;
    if (!m_recorder || m_recorder->DiscGetMediaType() == platform::DiscMediaType::Unknown)
        return false;
    SetSpace(static_cast<int64_t>(m_recorder->DiscGetCapacity()) * kDiscBlock,
             static_cast<int64_t>(m_recorder->DiscGetFreeSpace()) * kDiscBlock);
    return true;
}

void CZkBkRunTarget::PublishedCounts(int64_t& files, int64_t& bytes) const { m_control.GetState(nullptr, &files, &bytes); }

bool CZkBkRunTarget::IsStopRequested() const { return engine::IsStopRequested(&m_control); }

bool CZkBkRunTarget::AskToErase(const std::string& drive) {
    platform::ui::Prompt prompt;
    prompt.text = "Borrar USB [" + drive + "]?";
    prompt.buttons = platform::ui::Buttons::YesNoCancel;
    prompt.icon = platform::ui::Icon::Question;
    // No is the preselected answer, so that an answer given without thought keeps the data.
    prompt.defaultAnswer = platform::ui::Answer::No;
    // Only attended runs ask, so the question goes to the user's prompter.
    const platform::ui::Answer answer =
        engine::AskAndLog(prompt, [this](int level, const std::string& text) { Say(level, text); }, kLevelGeneral, kLevelGeneral, kLevelWarning);
    if (answer == platform::ui::Answer::Yes)
        return true;
    if (answer == platform::ui::Answer::No)
        return false;
    // Any answer other than Yes or No cancels the whole run, not just the erase.
    throw m_owner.RunCancellation();
}

// Returns true only when the erase is to go ahead, after logging its start. Keep and a user's No
// both return false, which the callers treat as success: the run goes on with the medium as it is.
// Refuse throws with the caller's text.
bool CZkBkRunTarget::StartErase(engine::EraseChoice choice, const std::string& drive, const std::string& refusal) {
    switch (choice) {
    case engine::EraseChoice::Keep:
        return false;
    case engine::EraseChoice::Refuse:
        throw m_owner.RunFailure(refusal);
    case engine::EraseChoice::Ask:
        if (!AskToErase(drive))
            return false;
        break;
    case engine::EraseChoice::Erase:
        break;
    }
    Say(kLevelGeneral, "Start - Erasing disk [" + drive + "]");
    return true;
}

// Turns the result of an erase into log lines, fresh measurements and the caller's return value.
// Only a cancelled erase throws; one that was not started or that failed returns false.
bool CZkBkRunTarget::EndErase(int result, const std::string& drive, bool disc) {
    const std::string text = "Erasing disk [" + drive + "]";
    if (result == engine::kMediaDone) {
        // The figures taken before the erase no longer hold. A disc is measured through its
        // recorder, a drive through its file system.
        if (disc)
            GetDiscSpace();
        else
            GetTargetDiskSpace();
        Say(kLevelGeneral, "Success - " + text);
        return true;
    }
    if (result == engine::kMediaNotStarted) {
        GetTargetDiskSpace();
        Say(kLevelWarning, "Not Erased - " + text);
        return false;
    }
    if (result == engine::kMediaCancelled) {
        // Logged before the throw, which leaves the method at once.
        Say(kLevelWarning, "Cancel - " + text);
        throw m_owner.RunCancellation();
    }
    Say(kLevelError, "Error - " + text);
    return false;
}

bool CZkBkRunTarget::EraseRemovableTarget() {
    const CBkProjectTarget& target = m_project.Target;
    if (!IsRemovableDrive())
        return true;
    // Measured before the facts are gathered, because the empty test below compares these figures.
    GetTargetDiskSpace();
    const std::string root = MediumRoot();
    engine::RemovableEraseFacts facts;
    facts.eraseSetting = m_project.GetConfig().iEraseDisk;
    facts.unattended = IsUnattended();
    facts.directWrite = target.drive.DirectWrite != 0;
    facts.driveType = target.drive.DriveType;
    // The root is listed only when the figures differ. A fresh file system with 1000 bytes in all
    // and 990 free still counts as empty if it holds nothing but lost+found.
    facts.empty = m_freeSpace == m_size || HoldsNoFiles(root);
    const std::string drive = target.drive.Drive;
    const engine::EraseChoice choice = engine::DecideRemovableErase(facts);
    // Made before StartErase, so that nobody is asked about a drive that will not be cleared. For
    // such a drive a Refuse choice does not fail the run either: the reason is logged as a warning
    // and the erase ends as not started.
    if (choice != engine::EraseChoice::Keep && engine::CheckDriveToClear(root).Ok()) {
        // Never a disk that holds what this project backs up.
        std::vector<std::string> roots;
        for (int index = 0; index < m_project.GetRootCount(); ++index)
            roots.push_back(m_project.GetRoot(index)->GetRootPath());
        if (const auto clearable = engine::CheckDriveToClearKeeping(root, roots); !clearable) {
            Say(kLevelWarning, common::SpanishErrorText(clearable.GetError()));
            return EndErase(engine::kMediaNotStarted, drive, false);
        }
    }
    if (!StartErase(choice, drive,
                    "Target disk [" + drive + "] must be erased, but the run is unattended and the erase setting asks first"))
        return true;
    CBkRunControl* control = &m_control;
    // The stop test is handed over as a function, so that a stop request can be seen while the
    // drive is being cleared.
    const int result = engine::ClearDrive(root, true, IsUnattended(), [control] { return control->GetStopEvent().IsSet(); });
    return EndErase(result, drive, false);
}

bool CZkBkRunTarget::EraseDiscTarget() {
    // With no recorder there is no disc to judge, which counts as nothing to do.
    if (!IsRemovableDrive() || !m_recorder)
        return true;
    // Refreshes the size and free space that the facts below copy.
    GetDiscSpace();
    engine::DiscEraseFacts facts;
    facts.eraseSetting = m_project.GetConfig().iEraseDisk;
    facts.unattended = IsUnattended();
    facts.mediaType = m_recorder->DiscGetMediaType();
    facts.capacity = m_size;
    facts.freeSpace = m_freeSpace;
    facts.mediumFlag = m_recorder->DiscGetMediumFlag();
    const std::string drive = m_project.Target.drive.Drive;
    if (!StartErase(engine::DecideDiscErase(facts), drive,
                    "Disc in target drive [" + drive +
                        "] must be erased or formatted, but the run is unattended and the erase setting asks first"))
        return true;
    CBkRunControl* control = &m_control;
    // Uses the same media type and capacity as the decision above, taken before the disc is
    // changed.
    const bool format = engine::NeedsFormat(facts.mediaType, facts.capacity);
    const int result = engine::EraseDisc(drive, m_recorder, true, format, IsUnattended(),
                                         [control] { return control->GetStopEvent().IsSet(); });
    // The last argument makes EndErase measure through the recorder after a success.
    return EndErase(result, drive, true);
}
