/*
 * Puts the parts of an archive on their target as they are finished. A part for a file system is
 * flushed and renamed to its final name at once; parts for a disc wait in m_parts until they fill
 * it and are burned together. OnNextDisk ties this to a split archive: it places the volume just
 * closed and, when that filled the disk, has the next one inserted, checked and prepared. Changing
 * disks rewrites the plan's names and sizing, so Begin has to settle the first disk before a
 * volume is written. m_stop and m_stopText keep why the work ended.
 */
#include "engine/run/CZkBkTargetWriter.h"

#include <cinttypes>

#include "common/FilesFolders.h"
#include "common/FormatText.h"
#include "common/PathText.h"
#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "engine/discs/DiscTexts.h"
#include "engine/discs/DiscWindows.h"
#include "engine/run/ArchiveFiles.h"
#include "engine/run/RunMessageBox.h"
#include "platform/burn/DiscRecorder.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Flush.h"
#include "platform/ui/Prompter.h"
#include "platform/zip/ArchiveVolumeNames.h"

namespace {

constexpr const char* kSizePattern = "%M (%B %b)";
// The run's log levels.
constexpr int kGeneral = 0;
constexpr int kDetail = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;
constexpr int kFailure = 4;

// Whether `folder` holds a file whose name starts with one of the stems.
bool HoldsFileOf(const std::string& folder, const std::vector<std::string>& stems) {
    platform::DirectoryReader reader;
    // A disk without the archive's folder opens nothing here and so counts as holding none of its
    // files.
    if (!reader.Open(folder, platform::DirectoryReader::Detail::KindOnly))
        return false;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        for (const std::string& stem : stems)
            if (item.name.starts_with(stem))
                return true;
    }
    return false;
}

// "<name without extension>." of an archive path: every volume's name starts with it.
std::string VolumeStem(const std::string& archivePath) {
    // "/media/usb/Docs.zip" gives "Docs."; the closing dot keeps the volumes of "Docs2.zip" from
    // matching.
    return common::GetFileNameExt(common::ChangeFileExt(archivePath, "")) + ".";
}

}  // namespace

CZkBkTargetWriter::CZkBkTargetWriter(std::unique_ptr<CZkBkTargetMedia> media, CZkBkTargetPlan plan)
    : m_media(std::move(media)), m_plan(std::move(plan)) {}

CZkBkTargetWriter::~CZkBkTargetWriter() = default;

// Parts are counted against a disk's capacity for these kinds alone, so a folder target never
// moves on to a next disk.
bool CZkBkTargetWriter::IsDriveTarget() const {
    return m_plan.kind == engine::TargetKind::Drive || m_plan.kind == engine::TargetKind::BurnedDisc;
}

// Anything but OK is a no. With `error` set the box only informs: its callers ignore the result
// and the failure stands either way.
bool CZkBkTargetWriter::Confirm(const std::string& text, const std::string& caption, bool error, int answerLevel) {
    platform::ui::Prompt prompt;
    prompt.text = text;
    prompt.caption = caption;
    prompt.buttons = platform::ui::Buttons::OkCancel;
    prompt.icon = error ? platform::ui::Icon::Error : platform::ui::Icon::Warning;
    // An error box is answered at the error's level whatever the answer; a question's OK is general.
    const int boxLevel = error ? kError : kGeneral;
    const platform::ui::Answer answer = engine::AskAndLog(
        prompt, [this](int level, const std::string& line) { m_media->Say(level, line); }, boxLevel,
        error ? answerLevel : kGeneral, answerLevel, m_media->Prompter().get());
    return answer == platform::ui::Answer::Ok;
}

// Settles which disk the archive starts on, where firstDiskVolumes 0 means that no volume fits on
// the one in hand. False means the archive cannot start, with m_stop set here or by ChangeDisk.
bool CZkBkTargetWriter::Begin() {
    if (!ChangesDisks() || m_plan.sizing.firstDiskVolumes != 0)
        return true;
    if (IsDisc()) {
        // The first batch is a whole disc's: burning it on the full disc fails, and the burn asks
        // for another disc (or, in a run nobody attends, fails the run).
        m_plan.sizing.firstDiskVolumes = m_plan.sizing.volumesPerDisk;
        return true;
    }
    // The disk in hand is full: it takes no volume, the archive begins on the next one, which is
    // measured and sized as the archive's first.
    ++m_diskNumber;
    // The disk number is raised once, before the loop: a disk that turns out to be full is asked
    // for again under the same number.
    for (;;) {
        if (!ChangeDisk())
            return false;
        // These are the new disk's figures, since ChangeDisk measures a drive's medium before it
        // accepts it.
        const int64_t size = m_media->MediumSize();
        m_plan.sizing = engine::SizeForMedium(size, m_media->MediumFreeSpace());
        if (m_plan.sizing.usableSize <= 0) {
            m_stop = Stop::Failed;
            // An unknown size may be negative; cast unsigned, -1 would be logged as
            // 18446744073709551615 bytes, so it is shown as 0.
            m_stopText = common::FormatText("Target disk %d is too small or its size unknown - ", m_diskNumber) +
                         common::FormatSize(static_cast<uint64_t>(size < 0 ? 0 : size), kSizePattern);
            m_media->Say(kFailure, m_stopText);
            return false;
        }
        for (const engine::SizingLogLine& line :
             engine::VolumeSizingLog(size, m_plan.sizing.freeSpace, m_plan.sizing))
            m_media->Say(line.level, line.text);
        if (m_plan.sizing.firstDiskVolumes != 0)
            return true;
        m_media->Say(kWarning, common::FormatText("Disk %d is full", m_diskNumber));
    }
}

// Called before `volume` is begun, so the part to place is the one before it, and volume 1 has
// none. An answer of 1 lets the writing go on, 0 ends it. With room for three volumes on the first
// disk, the call for volume 4 places part 3, finds the disk filled and asks for disk 2.
void CZkBkTargetWriter::OnNextDisk(int32_t volume, int32_t& answer, std::string& movedArchivePath) {
    bool newDisk = false;
    if (volume != 1 && !PlaceArchive(volume - 1, &newDisk)) {
        const std::string text = common::FormatText("Error writing disk %d, zip part (%d)", m_diskNumber, volume - 1);
        if (ChangesDisks() && !m_media->IsUnattended())
            Confirm(text, "Error", true, kError);
        // A Cancel during the burn has already set m_stop and must not turn into a failure.
        // Likewise the general text is used only when the placing left no more exact one.
        if (m_stop == Stop::None) {
            m_stop = Stop::Failed;
            if (m_stopText.empty())
                m_stopText = text;
        }
        answer = 0;
        return;
    }
    // The disk still has room, or the target has no disks to change: the next volume goes to the
    // same place.
    if (!ChangesDisks() || !newDisk) {
        answer = 1;
        return;
    }
    const std::string before = m_plan.names.temporaryName;
    if (!ChangeDisk()) {
        answer = 0;
        return;
    }
    answer = 1;
    // Only a drive mounted at another place changes the name. A disc's volumes go on being written
    // to the same temporary folder, so the path stays empty for the caller.
    if (m_plan.names.temporaryName != before)
        movedArchivePath = m_plan.names.temporaryName;
}

// Asks for disk m_diskNumber, which Begin or StartNextDisk has already raised, until a medium is
// accepted or the user cancels. When it returns false, m_stop is set.
bool CZkBkTargetWriter::ChangeDisk() {
    const std::string request = common::FormatText("Please, insert disk %d", m_diskNumber);
    if (m_media->IsUnattended()) {
        // Nobody is there to change the disk: waiting would hold the run for ever.
        m_stop = Stop::Failed;
        m_stopText = request + ": an unattended run cannot wait for the next disk";
        return false;
    }
    std::string text = request;
    for (;;) {
        if (!Confirm(text, "Confirmation", false, kError)) {
            m_stop = Stop::Cancelled;
            return false;
        }
        const std::string refusal = RefuseMedium();
        if (refusal.empty())
            break;
        m_media->Say(kWarning, refusal);
        // The next question opens with the reason the last disk was refused.
        text = refusal + "\n" + request;
    }
    m_placed.clear();  // they left with the full disk
    PrepareNewMedium();
    return true;
}

// Gives the reason to refuse the medium in hand, to be shown to the user, or an empty text to
// accept it. For a drive it also takes the measures that Begin sizes by.
std::string CZkBkTargetWriter::RefuseMedium() {
    if (IsDisc()) {
        // A disc the recorder cannot write is left to the burn, which asks for another one.
        if (!m_media->HasWritableDisc())
            return std::string();
        platform::DiscRecorder& recorder = *m_media->Recorder();
        // Free space is part of the look: a blank disc of the same type and capacity as a burned
        // one differs from it by what the burn used.
        const DiscLook look{static_cast<int>(recorder.DiscGetMediaType()), recorder.DiscGetCapacity(),
                            recorder.DiscGetFreeSpace()};
        for (const DiscLook& burned : m_burnedDiscs)
            if (burned == look)
                return "The disc in the drive holds a part of this backup";
        return std::string();
    }
    if (!m_media->ReadTargetVolumeInfo())
        return "No disk in the drive";
    // Known by what it holds, not by where it is mounted: the same disk may come back elsewhere.
    const std::string folder = common::GetFileDir(OnMediumNow(m_plan.names.finalName));
    // Both stems are looked for, because a volume bears its temporary name until RenamePart gives
    // it the final one.
    if (HoldsFileOf(folder, {VolumeStem(m_plan.names.finalName), VolumeStem(m_plan.names.temporaryName)}))
        return "The disk in the drive holds a part of this backup [" + folder + "]";
    return std::string();
}

// Moves a path from the drive's recorded root to its present mount point: with driveRoot
// "/media/usb/" and the disk now at "/media/usb1/", "/media/usb/Copias/Docs.zip" becomes
// "/media/usb1/Copias/Docs.zip". A path outside driveRoot, or a drive that is not mounted, leaves
// it as it was.
std::string CZkBkTargetWriter::OnMediumNow(const std::string& path) const {
    const std::string root = m_media->MediumRoot();
    if (root.empty() || m_plan.driveRoot.empty() || !path.starts_with(m_plan.driveRoot))
        return path;
    return common::AddBackslash(root) + path.substr(m_plan.driveRoot.size());
}

void CZkBkTargetWriter::PrepareNewMedium() {
    if (IsDisc()) {
        if (m_media->HasWritableDisc())
            m_media->EraseDiscTarget();
        return;
    }
    // The erase comes before the archive's folder is made, or it would take the new folder with
    // it.
    m_media->EraseRemovableTarget();
    // The archive follows the disk to its mount point of the moment.
    m_plan.names.temporaryName = OnMediumNow(m_plan.names.temporaryName);
    m_plan.names.finalName = OnMediumNow(m_plan.names.finalName);
    if (!m_plan.names.targetFolder.empty())
        m_plan.names.targetFolder = OnMediumNow(m_plan.names.targetFolder);
    // The root is changed last: OnMediumNow recognises the names by the old root, and with the new
    // one already in place they would no longer match and would keep pointing at the old mount
    // point.
    if (const std::string root = m_media->MediumRoot(); !root.empty() && !m_plan.driveRoot.empty())
        m_plan.driveRoot = common::AddBackslash(root);
    const std::string folder = common::GetFileDir(m_plan.names.temporaryName);
    if (common::IsValidPath(folder) || platform::MakeFolder(common::RemoveBackslash(folder)))
        return;
    const std::string text = common::FormatText("Can't create project folder:\n[%s]!", folder.c_str());
    m_media->Say(kError, text);
    if (!m_media->IsUnattended())
        Confirm(text, "Error", true, kError);
}

// Part 0 is the archive's last part, and numbers from 1 are the split volumes before it. Both
// names get the same extension, so each temporary volume has its own final name. newDisk may be
// null; otherwise it is cleared first, so the caller can read it after every outcome.
bool CZkBkTargetWriter::PlaceArchive(int32_t part, bool* newDisk) {
    if (newDisk)
        *newDisk = false;
    m_currentPart = part;
    const std::string ext = platform::ArchiveSplitExt(static_cast<uint32_t>(part));
    const CZkBkBurnItem item{common::ChangeFileExt(m_plan.names.temporaryName, ext),
                             common::ChangeFileExt(m_plan.names.finalName, ext)};
    return IsDisc() ? BurnParts(part, item, newDisk) : RenamePart(part, item, newDisk);
}

// Adds the part and tells whether the disk's batch is complete. With 2 volumes on the first disk
// and 5 on the others, part 2 completes the first batch and part 7 the second; part 0 completes
// whatever is held. This relies on m_parts being emptied after each batch.
bool CZkBkTargetWriter::AppendPart(int32_t part, const CZkBkBurnItem& item) {
    m_parts.push_back(item);
    const size_t held = m_parts.size();
    const int32_t fills = m_firstDiskOfArchive ? m_plan.sizing.firstDiskVolumes : m_plan.sizing.volumesPerDisk;
    return part == 0 || held == static_cast<size_t>(fills);
}

// Only the bookkeeping: from here on AppendPart counts by volumesPerDisk. The disk itself is asked
// for later by OnNextDisk, which learns of it through newDisk.
void CZkBkTargetWriter::StartNextDisk(bool* newDisk) {
    ++m_diskNumber;
    m_firstDiskOfArchive = false;
    if (newDisk)
        *newDisk = true;
}

bool CZkBkTargetWriter::RenamePart(int32_t part, const CZkBkBurnItem& item, bool* newDisk) {
    // Its bytes on the disk before its final name is; never over an existing file: that would be
    // an older archive of the project. The folder is flushed with the new name in it.
    platform::Status placed = platform::FlushFile(item.path);
    // The two flags tell which of the three steps failed. Neither set means the first flush,
    // flushedBefore alone means the rename, and both mean the folder's flush, when the file
    // already has its final name.
    const bool flushedBefore = placed.Ok();
    if (placed)
        placed = platform::RenamePath(item.path, item.name);
    const bool renamed = placed.Ok();
    if (placed)
        placed = platform::FlushFolder(common::GetFileDir(item.name));
    if (placed) {
        m_placed.push_back(item.name);
        // Once part 0 is in place the archive is whole, and RemoveUnplaced will no longer delete
        // its parts.
        m_lastPartPlaced = part == 0;
        int64_t files = 0;
        int64_t bytes = 0;
        m_media->PublishedCounts(files, bytes);
        if (part == 0 && files > 3)
            files -= 3;
        const std::string size = common::FormatSize(static_cast<uint64_t>(bytes < 0 ? 0 : bytes), kSizePattern);
        m_media->Say(kGeneral, common::FormatText("Success backing up %" PRId64 " file(s), size %s", files, size.c_str()));
        m_media->Say(kGeneral, "Success write file [" + item.name + "]");
    } else if (flushedBefore && !renamed) {
        m_media->Say(kFailure, "Failed rename - new filename [" + item.name + "]");
        m_media->Say(kFailure, "Failed rename - old filename [" + item.path + "]");
        m_stopText = "Failed rename - new filename [" + item.name + "]: " + common::SpanishErrorText(placed.GetError());
    } else {
        if (renamed)
            m_placed.push_back(item.name);  // in place, but perhaps not on the disk: removed if the run fails
        m_stopText = "Failed writing [" + item.name + "] to the disk: " + common::SpanishErrorText(placed.GetError());
        m_media->Say(kFailure, m_stopText);
    }
    // For a drive m_parts serves as the count of volumes on this disk; the files themselves are
    // already on it.
    if (IsDriveTarget() && AppendPart(part, item)) {
        StartNextDisk(newDisk);
        m_parts.clear();  // the parts stay on the full disk
    }
    return placed.Ok();
}

// True also for a part that only waits for its batch, so success does not yet mean that it is on a
// disc. Once the batch is complete, the loop burns the same parts again on another disc until it
// succeeds, the user cancels or a silent run has made its one attempt.
bool CZkBkTargetWriter::BurnParts(int32_t part, const CZkBkBurnItem& item, bool* newDisk) {
    if (!AppendPart(part, item))
        return true;  // waits in the temporary folder for its batch
    // A disc that ends on a split volume is full for this archive and is finalized without asking.
    // Only the last batch is weighed by its size against the medium's free space.
    const bool finalize =
        part != 0 || engine::ShouldFinalizeDisc(m_media->MediumFreeSpace(), engine::SumOfPartSizes(m_parts));

    m_media->Say(kDetail, "Files to burn on CD/DVD");
    for (const CZkBkBurnItem& waiting : m_parts) {
        uint64_t size = 0;
        if (common::GetFileSize64(waiting.path, &size))
            m_media->Say(kDetail, "BFile=" + common::FormatSize(size, kSizePattern) + ";[" + waiting.path + "]");
        else
            m_media->Say(kDetail, "BFile=NA;[" + waiting.path + "]");
    }
    m_media->Say(kDetail, "End - Files to burn on CD/DVD");

    bool burned = false;
    for (;;) {
        const bool silent = m_media->IsUnattended();
        const std::string h =
            common::FormatText("CD/DVD Burn: Silent=%s; Finalize=%s", silent ? "Yes" : "No", finalize ? "Yes" : "No");
        m_media->Say(kGeneral, "Start - " + h);
        // The disc type is wanted for the log alone, so a recorder that cannot tell it does not
        // stop the burn.
        try {
            const auto type = static_cast<uint8_t>(m_media->Recorder()->DiscGetMediaType());
            std::string name;
            engine::GetMediaTypeName(type, &name);
            m_media->Say(kGeneral, common::FormatText("CD/DVD disk type - %s (%d)", name.c_str(), type));
        } catch (const std::exception&) {
            m_media->Say(kWarning, "CD/DVD disk type not recognized");
        }
        std::string errorText;
        const int result = engine::BurnDisc("", m_media->Recorder(), m_media->RecorderIndex(), m_parts, &errorText, finalize,
                                            silent, [this] { return m_media->IsStopRequested(); });
        bool retry = false;
        // The disc's look is taken while the burned disc is still in the recorder. Temporary files
        // that cannot be deleted are only logged: the parts are on the disc, and the burn still
        // counts.
        if (result == engine::kMediaDone) {
            m_media->Say(kGeneral, "Success - " + h);
            RememberBurnedDisc();
            m_lastPartPlaced = part == 0;
            StartNextDisk(newDisk);
            m_media->Say(kGeneral, "Erasing temp files");
            const bool erased = DeleteTempFiles();
            m_media->Say(erased ? kGeneral : kError, erased ? "Success - Erasing temp files" : "Failed - Erasing temp files");
            burned = true;
        } else if (result == engine::kMediaNotStarted) {
            m_media->Say(kWarning, "Not Burned - " + h);
            m_media->Say(kWarning, errorText);
            m_stopText = "Not Burned - " + h + ": " + errorText;
            retry = true;
        } else if (result == engine::kMediaCancelled) {
            m_media->Say(kWarning, "Cancel - " + h);
            m_stop = Stop::Cancelled;
        } else {
            m_media->Say(kError, "Error - " + h);
            m_media->Say(kError, errorText);
            m_stopText = "Error - " + h + ": " + errorText;
            retry = true;
        }
        // A silent run leaves with m_stop still None and the reason in m_stopText; OnNextDisk then
        // makes it Failed.
        if (!retry || silent)
            break;
        const std::string text = "This disk cannot be burned.\nEnter new disk please!";
        bool again = false;
        // OK without a writable disc in the recorder brings the same question again; only another
        // answer gives up.
        while (Confirm(text, "", false, kWarning)) {
            if (m_media->HasWritableDisc()) {
                again = true;
                break;
            }
        }
        if (!again) {
            m_stop = Stop::Cancelled;
            break;
        }
        // HasWritableDisc also accepts a disc that needs erasing first, so the erase is offered
        // before the next attempt.
        m_media->EraseDiscTarget();
    }
    return burned;
}

// Taken after the burn, so the free space noted is what the disc will show if it is put in again
// for a later part.
void CZkBkTargetWriter::RememberBurnedDisc() {
    platform::DiscRecorder& recorder = *m_media->Recorder();
    try {
        m_burnedDiscs.push_back(DiscLook{static_cast<int>(recorder.DiscGetMediaType()), recorder.DiscGetCapacity(),
                                         recorder.DiscGetFreeSpace()});
    } catch (const std::exception&) {
        // A disc the recorder cannot describe cannot be told again either.
    }
}

// A file that is already gone counts as deleted. The list is emptied even when a deletion failed,
// because AppendPart has to count the next batch from zero.
bool CZkBkTargetWriter::DeleteTempFiles() {
    bool allDeleted = true;
    for (const CZkBkBurnItem& waiting : m_parts) {
        if (common::FileExists(waiting.path) && !common::DeleteFileIfExists(waiting.path))
            allDeleted = false;
    }
    m_parts.clear();
    return allDeleted;
}

// Deletes the archive under its temporary name. When that is also the final name there is no
// separate temporary copy, and deleting it would remove the archive itself.
bool CZkBkTargetWriter::DeleteArchive() {
    const engine::ArchiveNames& names = m_plan.names;
    if (names.temporaryName.empty() || names.temporaryName == names.finalName)
        return true;
    return engine::DeleteArchiveFiles(names.temporaryName);
}

// Takes back the parts of an archive that did not become whole. m_placed covers just the disk in
// hand, since ChangeDisk forgets those on earlier disks, and one failed deletion does not keep the
// rest from being tried.
bool CZkBkTargetWriter::RemoveUnplaced() {
    if (m_lastPartPlaced)
        return true;  // the archive is whole on its target; the run decides what it stands for
    bool allDeleted = true;
    for (const std::string& path : m_placed) {
        if (common::FileExists(path) && !common::DeleteFileIfExists(path))
            allDeleted = false;
    }
    m_placed.clear();
    // A drive target's parts on the list are the placed ones; only a disc's wait as temporary files.
    if (IsDisc())
        return DeleteTempFiles() && allDeleted;
    m_parts.clear();
    return allDeleted;
}
