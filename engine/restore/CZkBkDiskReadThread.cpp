/*
 * Runs one restore from its first check to its last log line. Run calls Restore, whose steps hand
 * their results on to one another and leave by an exception when they fail or are stopped; Run
 * catches it, settles the result code and goes through End on every path. The outcome gathers in
 * m_result, m_failure, m_counts and m_endNotes. The project's runs are held from FindProject until
 * LetGo.
 */
#include "engine/restore/CZkBkDiskReadThread.h"

#include <algorithm>
#include <utility>

#include "common/CLogFile.h"
#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "engine/worker/CZkBackupThreadException.h"
#include "engine/worker/OwnFoldersCheck.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/config/CDiskDrive.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "engine/restore/RestoreReport.h"

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Prompt;

namespace {
constexpr const char* kRestoreCancelText = "Restoration cancelled by user";
constexpr const char* kNotDone = "No se hace la restauración";

// The project a restore brings back: the group's, else the one the archive's name gives.
std::string ProjectNameOf(const engine::RestoreRequest& request) {
    if (request.projectGroup)
        return request.projectGroup->GetName();
    return request.archive ? projects::ArchiveDisplayName(request.archive->GetPath()) : std::string();
}

}  // namespace

// Members are initialised in the order the class declares them, so m_request is already filled
// when the prompter, the project's name and the password are taken from it; the parameter has been
// moved from by then. A null view is replaced by the member m_noView, so the steps use m_view
// without a test.
CZkBkDiskReadThread::CZkBkDiskReadThread(CBkProjectManager* manager, CBkArchiveIndex* index,
                                         engine::RestoreRequest request, CZkBkDiskReadView* view)
    : m_manager(manager),
      m_index(index),
      m_request(std::move(request)),
      m_prompter(m_request.prompter),
      m_view(view ? view : &m_noView),
      m_projectName(ProjectNameOf(m_request)),
      m_password(m_request.password) {
    m_stepSink.SetPlace(&m_viewPlace);
}

CZkBkDiskReadThread::~CZkBkDiskReadThread() = default;

void CZkBkDiskReadThread::SetStatus(const std::string& text) { m_view->SetStatus(text); }

platform::ui::Prompter& CZkBkDiskReadThread::Questions() {
    // A request without a prompter takes the current one at its first question and keeps it for
    // the later ones.
    if (!m_prompter)
        m_prompter = platform::ui::CurrentPrompter();
    return *m_prompter;
}

Answer CZkBkDiskReadThread::Ask(const Prompt& prompt) {
    const Answer answer = Questions().Ask(prompt);
    // The stop is looked at after the answer, so an OK given while a stop was pending does not let
    // the restore go on.
    return IsCancelRequested() ? Answer::Cancel : answer;
}

// Without a manager, or with a manager that has no log, the line is dropped and the restore goes
// on.
void CZkBkDiskReadThread::Log(char type, const std::string& text) {
    if (CLogFile* log = m_manager ? m_manager->GetBackupLog() : nullptr)
        log->AddLine(CLogFile::ProjectLine(type, m_projectName, text));
}

void CZkBkDiskReadThread::LogEnd() {
    if (const platform::Error& refused = m_folderModes.OwnersRefused(); refused.IsSet()) {
        m_endNotes.push_back("No se pudieron conservar los propietarios de las carpetas restauradas: " + common::SpanishErrorText(refused));
        Log('W', m_endNotes.back());
    }
    // The total is known only once the catalogue was read. Of 100 files with 60 restored, 10
    // unchanged and 5 failed, 25 were not reached. This has to be set before the counts are put
    // into words below.
    if (m_result != kResultOk && m_counts.catalogueRead)
        m_counts.notReached =
            std::max<int64_t>(0, m_counts.total - m_counts.restored - m_counts.unchanged - m_counts.failed);
    const std::string counts = engine::CountsText(m_counts);
    // A run that went through to its end but left files out keeps kResultOk; only the failed count
    // makes its line a warning.
    if (m_result == kResultOk && m_counts.failed == 0)
        Log('N', "Restauración terminada: " + counts);
    else if (m_result == kResultOk)
        Log('W', "Restauración terminada con errores: " + counts);
    else if (m_result == kResultCancelled)
        Log('W', "Restauración cancelada: " + counts);
    else
        Log('E', "Restauración fallida: " + counts);
    if (CLogFile* log = m_manager ? m_manager->GetBackupLog() : nullptr)
        log->FlushToDisk();
}

// The result and the message are set before the throw, because Run finds them in the members and
// not in the exception: m_failure becomes the first end note.
void CZkBkDiskReadThread::Fail(const std::string& message) {
    Log('E', message);
    SetStatus(message);
    m_failure = message;
    m_result = kResultFailed;
    throw CZkBackupThreadException(message);
}

// m_failure is left as it is, so a cancelled run adds no failure to the end notes.
void CZkBkDiskReadThread::ThrowCancelled() {
    m_result = kResultCancelled;
    throw CZkBackupThreadException(kRestoreCancelText);
}

void CZkBkDiskReadThread::ThrowIfUserBreak() {
    if (!Checkpoint())
        ThrowCancelled();
}

int CZkBkDiskReadThread::Run() {
    SetStatus("Start restoring project");
    m_view->SetOverall(0);
    m_view->SetStep(0, 1000);
    if (m_request.archive)
        Log('N', common::FormatText("Restauración de [%s] iniciada", m_request.archive->GetPath().c_str()));
    // Declared outside the try, so that End can let go of the project's runs and group when a
    // later step throws.
    engine::RestoreStart start;
    std::exception_ptr error;
    try {
        Restore(start);
    } catch (...) {
        // Nothing may leave the thread's body as an exception: it is kept here and sorted below
        // into the run's own exception, a lack of memory or another one.
        error = std::current_exception();
    }
    const engine::RunEnd end = engine::ClassifyRunEnd<CZkBackupThreadException>(error);
    m_result = engine::FinalRunResult(m_result, end);
    if (end == engine::RunEnd::OtherException || end == engine::RunEnd::OutOfMemory) {
        // a failure no step foresaw (no thread could be made, no memory left): its reason is told
        // as a step's would be
        m_failure = "Fallo inesperado: " + common::UnexpectedEndReason(error);
        Log('E', m_failure);
    }
    // the end's box (the window's) tells the failure with the counts
    if (m_result != kResultOk && m_result != kResultCancelled && !m_failure.empty())
        m_endNotes.insert(m_endNotes.begin(), m_failure);
    // Comes after the failure's note is in place, since End tells the view that the restore is
    // over. The value returned below says nothing of the outcome; GetResult does.
    End(start);
    return 0;
}

// The order matters: the folders and the source are checked before anything is made, the project's
// runs are held before its archive is opened, and the catalogue is loaded before the files it
// lists are written.
void CZkBkDiskReadThread::Restore(engine::RestoreStart& start) {
    CheckOwnFolders();
    CheckDisk();
    start = FindProject();
    const engine::BackupFolder backup = CheckArchive(start);
    RestoreArchive newest = OpenNewest(start);
    engine::ProjectFolder project = ExtractCatalogue(newest);
    const std::unique_ptr<const CBkProjectFileList> catalogue = LoadCatalogue(project, start);
    RestoreConfiguration(newest, project, start);
    project.folder = {};  // its descriptor is the files' (CleanUp opens the folder again)
    if (m_request.options.bRestoreFiles)
        RestoreFiles(newest, *catalogue, start);
    else
        newest.Close();
    CleanUp(backup, project);
}

// The catalogue's files. Each gets its name only once its data are on the disk, in batches
// (m_naming), so that a power cut leaves under each name the old file, the new one or none.
void CZkBkDiskReadThread::RestoreFiles(RestoreArchive& newest, const CBkProjectFileList& catalogue,
                                       const engine::RestoreStart& start) {
    engine::RestorePlan plan = Prepare(newest, catalogue, start);
    // the folders made get their modes on every way out, once no file goes into them
    struct FolderModes {
        engine::RestoreFolderModes& modes;
        ~FolderModes() { modes.Apply(); }
    } folderModes{m_folderModes};
    // Declared after folderModes and so destroyed before it: the folders' modes are applied when
    // the naming is over, as a mode without write permission could keep a file from getting its
    // name.
    platform::NamingBatches naming(NamingBounds());
    // Points to a local of this call, so it must not be used once this method has returned.
    m_naming = &naming;
    try {
        ExtractNewest(newest, catalogue, plan.roots);
        if (catalogue.Archives.size() > 1)
            ExtractOlder(catalogue, plan, start);
    } catch (...) {
        // what was written whole before a stop or a failure is named, and told where it could not be
        EndNaming(true);
        // The same exception goes on, so Run still tells a stop from a failure.
        throw;
    }
    EndNaming(false);
}

void CZkBkDiskReadThread::CheckOwnFolders() {
    // The program's own folders the restore writes in (the project's folder among the projects, its
    // folder in the backup folder) were checked at the program's start; one replaced since by a link
    // or by another user's folder ends the restore before anything is made or written there.
    const std::string refusal = engine::OwnFoldersRefusal(
        kNotDone, {ProjectsFolder(), m_index ? m_index->GetFolder() : std::string()});
    if (!refusal.empty())
        Fail(refusal);
    // Held only after the check above has passed; the steps that follow then work on this folder
    // even if its path comes to lead elsewhere.
    HoldProjectsFolder();
}

void CZkBkDiskReadThread::HoldProjectsFolder() {
    platform::HeldFolder held = m_manager ? m_manager->HeldProjectsFolder() : platform::HeldFolder();
    // The folder the manager already holds is preferred, and must still stand at its path. Only
    // without one is the folder opened here, and a failure to open it does not end the restore at
    // this point.
    if (held.IsOpen()) {
        m_projects = std::move(held);
        CheckProjectsFolder();
        return;
    }
    platform::Result<platform::HeldFolder> opened = platform::HeldFolder::OpenPrivate(ProjectsFolder());
    if (opened)
        m_projects = std::move(*opened);
    else
        m_projectsUnopened = opened.GetError();  // told where the project's folder is wanted
}

std::string CZkBkDiskReadThread::ProjectsFolderRefusal() const {
    return engine::HeldFolderRefusal(kNotDone, m_projects);
}

void CZkBkDiskReadThread::CheckProjectsFolder() {
    if (const std::string refusal = ProjectsFolderRefusal(); !refusal.empty())
        Fail(refusal);
}

std::string CZkBkDiskReadThread::ProjectsFolder() const {
    return m_manager ? m_manager->GetProjectsFolder() : platform::ProgramHome() + "/Projects";
}

bool CZkBkDiskReadThread::CheckDiskPresence() {
    // Cleared first, so a drive that is gone does not leave the sizes of an earlier look. A
    // mounted drive whose space cannot be read counts as absent too.
    m_totalSpace = m_freeSpace = 0;
    const std::optional<platform::Drive> drive = CDiskDrive::FindMounted(m_request.source.drive.Drive);
    if (!drive)
        return false;
    return platform::GetSpace(drive->mount.mountPoint, m_freeSpace, m_totalSpace);
}

void CZkBkDiskReadThread::CheckDisk() {
    if (m_request.source.iTargetType == projects::TargetType::RemovableDrive) {
        SetStatus("Check disk presence");
        // Each OK looks for the drive again, with no limit on the tries; Cancel or a stop, which
        // Ask turns into Cancel, is the way out.
        while (!CheckDiskPresence()) {
            Prompt prompt;
            prompt.text = "Enter removable disk please!";
            prompt.caption = "Restoration";
            prompt.buttons = Buttons::OkCancel;
            prompt.icon = Icon::Warning;
            prompt.defaultAnswer = Answer::Cancel;
            if (Ask(prompt) != Answer::Ok)
                ThrowCancelled();
        }
    }
    ThrowIfUserBreak();
}

engine::RestoreStart CZkBkDiskReadThread::FindProject() {
    SetStatus("Get project info");
    engine::RestoreStart start;
    start.archive = m_request.archive;
    // Tested before the try: nothing has been found or held yet that would have to be let go.
    if (!start.archive)
        Fail("No se indicó ningún archivo que restaurar");
    start.archivePath = start.archive->GetPath();
    start.group = m_request.projectGroup;
    try {
        // The name becomes a folder that the clean-up may remove: it is held to the rules of a
        // typed project name (never empty, never a path).
        if (const platform::Status valid = CBkProject::CheckName(m_projectName); !valid)
            Fail(common::FormatText("El nombre del archivo [%s] no sirve como nombre de proyecto: %s",
                                    start.archive->GetName().c_str(), common::SpanishErrorText(valid.GetError()).c_str()));
        // A group given with the request goes before the index; with neither, the restore goes on
        // without a group.
        if (!start.group && m_index)
            start.group = m_index->GetProject(m_projectName, true);
        if (start.group)
            start.group->Scan(0);

        if (m_manager) {
            if (std::shared_ptr<CBkRunControl> control = m_manager->FindByName(m_projectName)) {
                // A project that is running a backup refuses the hold. The object that gives the
                // hold back is made only after it was granted, so a refused one is not released.
                if (!control->HoldForRestore())
                    Fail(common::FormatText("El proyecto [%s] está haciendo un backup: no se puede restaurar ahora",
                                            m_projectName.c_str()));
                start.hold = std::make_unique<engine::RestoreRunHold>(control);
                start.liveProject = control->GetProject();
            }
        }
    } catch (...) {
        // The caller's `start` is assigned only when this method returns, so on a throw End would
        // find it empty and could not release the hold.
        LetGo(start);  // what was found so far
        throw;
    }
    return start;
}

engine::BackupFolder CZkBkDiskReadThread::CheckArchive(const engine::RestoreStart& start) {
    SetStatus("Read archive");
    if (!platform::PathExists(start.archivePath))
        Fail(common::FormatText("No se encuentra el archivo\n[%s]", start.archivePath.c_str()));
    engine::BackupFolder backup;
    const std::string backupFolder = m_index ? m_index->GetFolder() : std::string();
    // The parts are joined without a separator between the first two, so the index's folder must
    // end in a slash: "/b/" and "Docs" give "/b/Docs/". Without an index the path stays empty and
    // no folder is made.
    backup.path = backupFolder.empty() ? std::string() : backupFolder + m_projectName + "/";
    if (m_request.options.bRestoreFiles && !backup.path.empty() && !platform::IsFolder(backup.path)) {
        if (const platform::Status made = platform::MakeFolder(backup.path, 0700); !made)
            Fail(common::FormatText("No se puede crear la carpeta de backup del proyecto\n[%s]\n%s", backup.path.c_str(),
                                    common::SpanishErrorText(made.GetError()).c_str()));
        // Set only when this run made the folder, so that the clean-up can tell it from one that
        // was there before.
        backup.made = true;
    }
    ThrowIfUserBreak();
    return backup;
}

void CZkBkDiskReadThread::LetGo(engine::RestoreStart& start) {
    start.hold.reset();
    start.liveProject = nullptr;
    // Taking the group out of `start` makes a second call harmless: it finds null and returns.
    const std::shared_ptr<CBkProjectArchives> found = std::exchange(start.group, nullptr);
    if (!found)
        return;
    // A group without archives leaves the index, but is still listed below as touched.
    if (found->GetArchives().empty() && m_index)
        m_index->RemoveProject(found, false);
    bool listed = false;
    for (const auto& group : m_touchedGroups)
        listed = listed || group == found;
    if (!listed)
        m_touchedGroups.push_back(found);
}

void CZkBkDiskReadThread::End(engine::RestoreStart& start) {
    // The runs are let go before the view hears of the end, so whoever acts on Finished no longer
    // finds the project held by this restore. LogEnd also comes first, because it may add a last
    // end note and completes the counts.
    LetGo(start);
    m_errors = m_result != kResultOk || m_counts.failed > 0;
    LogEnd();
    m_view->Finished(m_errors, m_endValue);
}
