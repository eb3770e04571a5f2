/*
 * Runs one restore from start to end on a worker thread. Restore calls the steps in a fixed order,
 * each relying on members the earlier ones filled: the archive entry gives the path and project
 * name, and the name gives the backup folder. A step leaves early by throwing through Fail or
 * Cancel; Run turns what it catches into a result code, and End then closes the archive, lets the
 * project's runs go and reports to the view.
 */
#include "restore/diskread/CZkBkDiskReadThread.h"

#include <new>

#include "common/FormatText.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/config/CDiskDrive.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "restore/diskread/CZkDiskReadException.h"

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Prompt;

namespace {
constexpr const char* kCancelText = "Restoration cancelled by user";
}  // namespace

// The project's runs held for the length of one restore: let go when it goes, on every way out.
class CZkBkDiskReadThread::RunHold {
public:
    explicit RunHold(std::shared_ptr<CBkRunControl> control) : m_control(std::move(control)) {}
    // Hands over the flag as it stands at this moment, so SetReloaded has to come before the hold
    // is destroyed.
    ~RunHold() { m_control->ReleaseRestoreHold(m_reloaded); }
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

    CBkRunControl& Control() const { return *m_control; }
    void SetReloaded() { m_reloaded = true; }

private:
    std::shared_ptr<CBkRunControl> m_control;
    bool m_reloaded = false;
};

// A null view is replaced by the member that shows nothing, so the steps use `m_view` without
// testing it.
CZkBkDiskReadThread::CZkBkDiskReadThread(CBkProjectManager* manager, CBkArchiveIndex* index, CZkBkDiskReadView* view)
    : m_manager(manager), m_index(index), m_view(view ? view : &m_noView) {}

CZkBkDiskReadThread::~CZkBkDiskReadThread() = default;

void CZkBkDiskReadThread::SetStatus(const std::string& text) { m_view->SetStatus(text); }

platform::ui::Prompter& CZkBkDiskReadThread::Questions() {
    // The program's prompter is fetched at the first question and then kept for the later ones.
    if (!prompter)
        prompter = platform::ui::CurrentPrompter();
    return *prompter;
}

Answer CZkBkDiskReadThread::Ask(const Prompt& prompt) {
    const Answer answer = Questions().Ask(prompt);
    // A stop that came while the question was open wins even over an OK.
    return IsCancelRequested() ? Answer::Cancel : answer;
}

void CZkBkDiskReadThread::Fail(const std::string& text) {
    SetStatus(text);
    // `true` makes Run show the text; `m_result` stays kResultOk until Run changes it to
    // kResultError.
    throw CZkDiskReadException(text, true);
}

void CZkBkDiskReadThread::Cancel() {
    // Set before the throw, so that Run finds a result other than kResultOk and keeps it; `false`
    // spares the person a message box.
    m_result = kResultCancelled;
    throw CZkDiskReadException(kCancelText, false);
}

void CZkBkDiskReadThread::CancelTest() {
    if (!Checkpoint())
        Cancel();
}

int CZkBkDiskReadThread::Run() {
    m_result = kResultOk;
    m_errors = false;
    m_endValue = 2;
    m_failure.clear();
    m_counts = {};
    // These choices last for one run; `m_touchedGroups` is not cleared, so it gathers the groups
    // of successive runs.
    m_overwriteAll = m_keepAll = false;
    m_madeProjectFolder = m_madeBackupFolder = false;
    m_liveProject = nullptr;
    m_projectReloaded = false;
    m_group.reset();
    SetStatus("Start restoring project");
    m_view->SetOverall(0);
    m_view->SetStep(0, 1000);
    try {
        Restore();
    } catch (const CZkDiskReadException& e) {
        if (e.m_show) {
            m_failure = e.GetErrorMessage();
            platform::ui::Prompt prompt;
            prompt.text = m_failure;
            prompt.caption = "DiskRead exception";
            prompt.icon = Icon::Error;
            Questions().Ask(prompt);
        }
        // A failure arrives here with 0 and becomes -3; a cancel arrives with -2 and keeps it.
        if (m_result == kResultOk)
            m_result = kResultError;
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it and lose
        // the separate code.
        m_result = kResultNoMemory;
    } catch (const std::exception& e) {
        m_failure = e.what();
        m_result = kResultException;
    } catch (...) {
        m_result = kResultException;
    }
    // Stands after the handlers, so a finished, failed or cancelled run ends the same way. The 0
    // returned below says nothing of the outcome; GetResult does.
    End();
    return 0;
}

void CZkBkDiskReadThread::Restore() {
    CheckDisk();
    FindProject();
    CheckArchive();
    OpenNewest();
    ExtractCatalogue();
    LoadCatalogue();
    RestoreConfiguration();
    if (options.bRestoreFiles) {
        Prepare();
        ExtractNewest();
        // The count includes the newest archive, so a chain of one has nothing older to read.
        if (m_catalogue->Archives.size() > 1)
            ExtractOlder();
    } else {
        m_archive.ArchiveClose();
    }
    CleanUp();
}

bool CZkBkDiskReadThread::CheckDiskPresence() {
    // Cleared first, so a missing disk leaves no sizes from an earlier check.
    m_totalSpace = m_freeSpace = 0;
    // Looked up anew at each call, which lets a disk put in while the question was open be found.
    const std::optional<platform::Drive> drive = CDiskDrive::FindMounted(target.drive.Drive);
    if (!drive)
        return false;
    return platform::GetSpace(drive->mount.mountPoint, m_freeSpace, m_totalSpace);
}

void CZkBkDiskReadThread::CheckDisk() {
    if (target.iTargetType == projects::TargetType::RemovableDrive) {
        SetStatus("Check disk presence");
        // OK checks the drive again and the question returns until the disk answers; another
        // answer ends the run.
        while (!CheckDiskPresence()) {
            Prompt prompt;
            prompt.text = "Enter removable disk please!";
            prompt.caption = "Restoration";
            prompt.buttons = Buttons::OkCancel;
            prompt.icon = Icon::Warning;
            prompt.defaultAnswer = Answer::Cancel;
            if (Ask(prompt) != Answer::Ok)
                Cancel();
        }
    }
    CancelTest();
}

void CZkBkDiskReadThread::FindProject() {
    SetStatus("Get project info");
    // The picked archive goes first, then the head of the list; with neither, the run fails.
    m_archiveEntry = chosenArchive ? chosenArchive : archiveList.empty() ? nullptr : archiveList.front();
    if (!m_archiveEntry)
        Fail("Archive object is not exists");
    m_archivePath = m_archiveEntry->GetPath();
    if (projectGroup) {
        m_group = projectGroup;
        m_projectName = m_group->GetName();
    } else {
        m_projectName = projects::ArchiveDisplayName(m_archivePath);
    }
    // The name becomes a folder that the clean-up may remove: it is held to the rules of a typed
    // project name (never empty, never a path).
    if (const platform::Status valid = CBkProject::CheckName(m_projectName); !valid)
        Fail(common::FormatText("Archive name [%s]: %s", m_archiveEntry->GetName().c_str(), valid.GetError().Text().c_str()));
    // Looked up after the name check, and just when no group was handed over; without an index the
    // group stays null.
    if (!m_group && m_index)
        m_group = m_index->GetProject(m_projectName, true);
    if (m_group)
        m_group->Scan(0);

    if (m_manager) {
        if (std::shared_ptr<CBkRunControl> control = m_manager->FindByName(m_projectName)) {
            if (!control->HoldForRestore())
                Fail(common::FormatText("Project [%s] is running a backup", m_projectName.c_str()));
            // Made only once the hold was granted: its destructor releases it, so an earlier one
            // would release a hold this run never got.
            m_hold = std::make_unique<RunHold>(control);
            m_liveProject = control->GetProject();
        }
    }
}

void CZkBkDiskReadThread::CheckArchive() {
    SetStatus("Read archive");
    if (!platform::PathExists(m_archivePath))
        Fail(common::FormatText("Archive \n[%s]\nis not found", m_archivePath.c_str()));
    const std::string backupFolder = m_index ? m_index->GetFolder() : std::string();
    // The index's folder has to end in "/": "/b/" and "docs" give "/b/docs/". Without a folder the
    // path stays empty and nothing is made.
    m_projectBackupFolder = backupFolder.empty() ? std::string() : backupFolder + m_projectName + "/";
    if (options.bRestoreFiles && !m_projectBackupFolder.empty() && !platform::IsFolder(m_projectBackupFolder)) {
        if (!platform::MakeFolder(m_projectBackupFolder, 0700))
            Fail(common::FormatText("Can't create project Backup folder \n[%s]", m_projectBackupFolder.c_str()));
        // Set only when the folder was made here; one that was already there leaves it false.
        m_madeBackupFolder = true;
    }
    CancelTest();
}

void CZkBkDiskReadThread::End() {
    m_archive.ArchiveClose(platform::ArchiveCloseMode::afterException);
    // The flag must reach the hold before the reset below, which destroys it and releases the
    // project's runs.
    if (m_hold && m_projectReloaded)
        m_hold->SetReloaded();
    m_hold.reset();
    if (m_group) {
        // A group left without archives is taken out of the index, yet it is still listed below as
        // touched.
        if (m_group->GetArchives().empty() && m_index)
            m_index->RemoveProject(m_group, false);
        bool listed = false;
        for (const auto& group : m_touchedGroups)
            listed = listed || group == m_group;
        if (!listed)
            m_touchedGroups.push_back(m_group);
    }
    // A run can end with kResultOk and still count as faulty: one failed file is enough. A cancel
    // counts too.
    m_errors = m_result != kResultOk || m_counts.failed > 0;
    // Comes last, when the archive is closed and the hold is gone.
    m_view->Finished(m_errors, m_endValue);
}
