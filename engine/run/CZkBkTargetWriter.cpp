#include "engine/run/CZkBkTargetWriter.h"

#include <cinttypes>
#include <cstdio>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SizeDateText.h"
#include "engine/discs/DiscTexts.h"
#include "engine/discs/DiscWindows.h"
#include "engine/run/CZkBackupThread.h"
#include "engine/run/RunMessageBox.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

constexpr const char* kSizePattern = "%M (%B %b)";

template <class... Args>
std::string Format(const char* format, Args... args) {
    char text[1024];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

CZkBkTargetWriter::CZkBkTargetWriter(CZkBackupThread* run, platform::ArchiveObject* archive)
    : m_archive(archive), m_run(run) {}

CZkBkTargetWriter::~CZkBkTargetWriter() = default;

bool CZkBkTargetWriter::IsDriveTarget() const {
    return m_run->GetProject().Target.iTargetType == projects::TargetType::RemovableDrive;
}

bool CZkBkTargetWriter::IsFixedOrRemoteDrive() const {
    const platform::DriveType type = m_run->GetProject().Target.drive.DriveType;
    return type == platform::DriveType::Fixed || type == platform::DriveType::Remote;
}

void CZkBkTargetWriter::Say(int level, const std::string& text) {
    m_run->Log(level, text);
    m_run->FlushLog();
}

bool CZkBkTargetWriter::Confirm(const std::string& text, const std::string& caption, bool error, int answerLevel) {
    platform::ui::Prompt prompt;
    prompt.text = text;
    prompt.caption = caption;
    prompt.buttons = platform::ui::Buttons::OkCancel;
    prompt.icon = error ? platform::ui::Icon::Error : platform::ui::Icon::Warning;
    // An error box is answered at the error's level whatever the answer; a question's OK is general.
    const int boxLevel = error ? CZkBackupThread::kLogError : CZkBackupThread::kLogGeneral;
    const platform::ui::Answer answer = engine::AskAndLog(
        prompt, [this](int level, const std::string& line) { Say(level, line); }, boxLevel,
        error ? answerLevel : CZkBackupThread::kLogGeneral, answerLevel, m_run->GetMainWindow().get());
    return answer == platform::ui::Answer::Ok;
}

void CZkBkTargetWriter::OnNextDisk(int32_t volume, int32_t& answer) {
    bool newDisk = false;
    if (volume != 1 && !PlaceArchive(volume - 1, &newDisk)) {
        const std::string text = Format("Error writing disk %d, zip part (%d)", m_run->m_diskNumber, volume - 1);
        if (IsDriveTarget() && !m_run->IsUnattended() && !IsFixedOrRemoteDrive())
            Confirm(text, "Error", true, CZkBackupThread::kLogError);
        if (m_stop == Stop::None) {
            m_stop = Stop::Failed;
            if (m_stopText.empty())
                m_stopText = text;
        }
        answer = 0;
        return;
    }
    if (!IsDriveTarget() || IsFixedOrRemoteDrive() || !newDisk) {
        answer = 1;
        return;
    }
    const std::string text = Format("Please, insert disk %d", m_run->m_diskNumber);
    if (m_run->IsUnattended()) {
        // Nobody is there to change the disk: waiting would hold the run for ever.
        m_stop = Stop::Failed;
        m_stopText = text + ": an unattended run cannot wait for the next disk";
        answer = 0;
        return;
    }
    if (!Confirm(text, "Confirmation", false, CZkBackupThread::kLogError)) {
        m_stop = Stop::Cancelled;
        answer = 0;
        return;
    }
    answer = 1;
    PrepareNewMedium();
}

void CZkBkTargetWriter::PrepareNewMedium() {
    if (m_run->m_discTarget) {
        if (m_run->HasWritableDisc())
            m_run->EraseDiscTarget();
        return;
    }
    if (!m_run->ReadTargetVolumeInfo())
        return;
    m_run->EraseRemovableTarget();
    m_run->m_targetFolder = common::GetFileDir(m_run->m_temporaryArchiveName);
    if (common::IsValidPath(m_run->m_targetFolder))
        return;
    if (platform::MakeFolder(common::RemoveBackslash(m_run->m_targetFolder)))
        return;
    const std::string text = Format("Can't create project folder:\n[%s]!", m_run->m_targetFolder.c_str());
    Say(CZkBackupThread::kLogError, text);
    if (!m_run->IsUnattended())
        Confirm(text, "Error", true, CZkBackupThread::kLogError);
}

bool CZkBkTargetWriter::PlaceArchive(int32_t part, bool* newDisk) {
    if (newDisk)
        *newDisk = false;
    m_currentPart = part;
    const std::string ext = platform::ArchiveSplitExt(static_cast<uint32_t>(part));
    const CZkBkBurnItem item{common::ChangeFileExt(m_run->m_temporaryArchiveName, ext),
                             common::ChangeFileExt(m_run->m_finalArchiveName, ext)};
    return m_run->m_discTarget ? BurnParts(part, item, newDisk) : RenamePart(part, item, newDisk);
}

bool CZkBkTargetWriter::AppendPart(int32_t part, const CZkBkBurnItem& item) {
    m_parts.push_back(item);
    m_run->m_partFiles.push_back(item.path);
    const size_t held = m_parts.size();
    return part == 0 || (m_run->m_diskNumber == 1 && held == static_cast<size_t>(m_run->m_firstDiskVolumes)) ||
           (m_run->m_diskNumber > 1 && held == static_cast<size_t>(m_run->m_volumesPerDisk));
}

void CZkBkTargetWriter::StartNextDisk(bool* newDisk) {
    ++m_run->m_diskNumber;
    if (newDisk)
        *newDisk = true;
}

void CZkBkTargetWriter::ClearParts() {
    m_parts.clear();
    m_run->m_partFiles.clear();
}

bool CZkBkTargetWriter::RenamePart(int32_t part, const CZkBkBurnItem& item, bool* newDisk) {
    // Never over an existing file: that would be an older archive of the project.
    const platform::Status moved = platform::RenamePath(item.path, item.name);
    if (moved) {
        int64_t files = 0;
        int64_t bytes = 0;
        m_run->GetRunControl().GetState(nullptr, &files, &bytes);
        if (part == 0 && files > 3)
            files -= 3;
        const std::string size = common::FormatSize(static_cast<uint64_t>(bytes < 0 ? 0 : bytes), kSizePattern);
        Say(CZkBackupThread::kLogGeneral,
            Format("Success backing up %" PRId64 " file(s), size %s", files, size.c_str()));
        Say(CZkBackupThread::kLogGeneral, "Success write file [" + item.name + "]");
    } else {
        Say(CZkBackupThread::kLogFailure, "Failed rename - new filename [" + item.name + "]");
        Say(CZkBackupThread::kLogFailure, "Failed rename - old filename [" + item.path + "]");
        m_stopText = "Failed rename - new filename [" + item.name + "]: " + moved.GetError().Text();
    }
    if (IsDriveTarget() && AppendPart(part, item)) {
        StartNextDisk(newDisk);
        ClearParts();  // the parts stay on the full disk
    }
    return moved.Ok();
}

bool CZkBkTargetWriter::BurnParts(int32_t part, const CZkBkBurnItem& item, bool* newDisk) {
    if (!AppendPart(part, item))
        return true;  // waits in the temporary folder for its batch
    const bool finalize =
        part != 0 || engine::ShouldFinalizeDisc(m_run->m_targetFreeSpace, engine::SumOfPartSizes(m_parts));

    Say(CZkBackupThread::kLogDetail, "Files to burn on CD/DVD");
    for (const CZkBkBurnItem& waiting : m_parts) {
        uint64_t size = 0;
        if (common::GetFileSize64(waiting.path, &size))
            Say(CZkBackupThread::kLogDetail,
                "BFile=" + common::FormatSize(size, kSizePattern) + ";[" + waiting.path + "]");
        else
            Say(CZkBackupThread::kLogDetail, "BFile=NA;[" + waiting.path + "]");
    }
    Say(CZkBackupThread::kLogDetail, "End - Files to burn on CD/DVD");

    bool burned = false;
    for (;;) {
        const bool silent = m_run->IsUnattended();
        const std::string h =
            Format("CD/DVD Burn: Silent=%s; Finalize=%s", silent ? "Yes" : "No", finalize ? "Yes" : "No");
        Say(CZkBackupThread::kLogGeneral, "Start - " + h);
        try {
            const auto type = static_cast<uint8_t>(m_run->m_discRecorder->DiscGetMediaType());
            std::string name;
            engine::GetMediaTypeName(type, &name);
            Say(CZkBackupThread::kLogGeneral, Format("CD/DVD disk type - %s (%d)", name.c_str(), type));
        } catch (const std::exception&) {
            Say(CZkBackupThread::kLogWarning, "CD/DVD disk type not recognized");
        }
        std::string errorText;
        const int result = engine::BurnDisc("", m_run->m_discRecorder, m_run->m_recorderIndex, m_parts, &errorText,
                                            finalize, silent, [this] { return engine::IsStopRequested(&m_run->GetRunControl()); });
        bool retry = false;
        if (result == engine::kMediaDone) {
            Say(CZkBackupThread::kLogGeneral, "Success - " + h);
            StartNextDisk(newDisk);
            Say(CZkBackupThread::kLogGeneral, "Erasing temp files");
            const bool erased = m_run->DeleteTempFiles();
            m_parts.clear();
            Say(erased ? CZkBackupThread::kLogGeneral : CZkBackupThread::kLogError,
                erased ? "Success - Erasing temp files" : "Failed - Erasing temp files");
            burned = true;
        } else if (result == engine::kMediaNotStarted) {
            Say(CZkBackupThread::kLogWarning, "Not Burned - " + h);
            Say(CZkBackupThread::kLogWarning, errorText);
            m_stopText = "Not Burned - " + h + ": " + errorText;
            retry = true;
        } else if (result == engine::kMediaCancelled) {
            Say(CZkBackupThread::kLogWarning, "Cancel - " + h);
            m_stop = Stop::Cancelled;
        } else {
            Say(CZkBackupThread::kLogError, "Error - " + h);
            Say(CZkBackupThread::kLogError, errorText);
            m_stopText = "Error - " + h + ": " + errorText;
            retry = true;
        }
        if (!retry || silent)
            break;
        const std::string text = "This disk cannot be burned.\nEnter new disk please!";
        bool again = false;
        while (Confirm(text, "", false, CZkBackupThread::kLogWarning)) {
            if (m_run->HasWritableDisc()) {
                again = true;
                break;
            }
        }
        if (!again) {
            m_stop = Stop::Cancelled;
            break;
        }
        m_run->EraseDiscTarget();
    }
    return burned;
}
