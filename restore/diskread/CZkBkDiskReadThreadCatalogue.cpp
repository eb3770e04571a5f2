// The restore's steps from opening the newest archive to the loaded catalogue and, when asked, the
// project's configuration.

#include "common/FormatText.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Places.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "restore/diskread/CZkBkDiskReadThread.h"
#include "restore/diskread/CZkDiskReadException.h"

using platform::CZipException;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Prompt;

namespace {
// The "~" name does two jobs: it holds the project's own list while a restored one takes its
// place, or it is where the archive's list goes when the project state is not being restored, so
// that the own list stays untouched.
constexpr const char* kCatalogueName = "LastFilesList.lst";
constexpr const char* kCatalogueCopy = "LastFilesList.~ls";
constexpr const char* kConfigurationName = "project.cfg";
constexpr const char* kConfigurationCopy = "project.~cf";
}  // namespace

void CZkBkDiskReadThread::RegisterCallbacks() {
    m_archive.ArchiveSetProgressCallback(&m_callback, platform::cbAll);
    m_archive.ArchiveSetVolumeCallback(&m_spanCallback, platform::ArchiveObject::volumeSpanned |
                                                            platform::ArchiveObject::volumeSplit);
}

// Used for the newest archive and for each older one. Whatever m_archive still holds from an
// earlier archive, even after an exception, is closed first, since the same object is reused.
void CZkBkDiskReadThread::OpenArchive(const std::string& path) {
    m_archive.ArchiveClose(platform::ArchiveCloseMode::afterException);
    m_openedPath = path;
    // The last volume is not known until the directory has been read, so UINT32_MAX stands in
    // while the archive opens; the real number replaces it at the end. The callbacks are
    // registered before the open because opening may already ask for a volume.
    m_spanCallback.SetArchive(path, UINT32_MAX);
    RegisterCallbacks();
    try {
        m_archive.ArchiveOpen(path, platform::ArchiveOpenMode::readOnly, 0, 0);
    } catch (const CZipException& e) {
        // An aborted open is a cancel, not a damaged archive. Cancel leaves by exception, so Fail
        // is reached for the other causes only; ExtractOlder relies on that difference to decide
        // whether to go on with the next archive.
        if (e.m_iCause == CZipException::aborted)
            Cancel();
        Fail(common::FormatText("Archive open - bad file format [%s]", path.c_str()));
    }
    platform::ArchiveDirectoryInfo info;
    if (m_archive.ArchiveGetDirectoryInfo(info))
        m_spanCallback.SetArchive(path, info.lastVolume);
}

void CZkBkDiskReadThread::OpenNewest() {
    // Both ends at 500 hold the overall bar at its middle while the archive opens; the files then
    // move it from 500 to 1000 in ShowFilesDone.
    m_totalSink.SetRange(500, 500);
    const std::string name = m_archiveEntry->GetName();
    SetStatus(common::FormatText("Open archive [%s]", name.c_str()));
    OpenArchive(m_archiveEntry->GetFolder() + name);
}

// Extracts the entry into the project folder under newName. False when it is missing or could
// not be written; a refused volume or a stop passes on as the layer's exception, for the caller
// to undo what it began and cancel.
bool CZkBkDiskReadThread::ExtractNamedEntry(const std::string& entryName, const std::string& newName) {
    const int64_t index = m_archive.ArchiveFindEntry(entryName, platform::ArchiveCaseMode::insensitive, false);
    if (index < 0)
        return false;
    try {
        return m_archive.ArchiveExtractEntry(static_cast<uint64_t>(index), m_projectFolder, true, newName, 65536);
    } catch (const CZipException& e) {
        // These three causes mean the user or a volume question ended the work, so they must not
        // look like a missing entry. Any other failure becomes false, which ExtractOverOwn turns
        // into an error message.
        if (e.m_iCause == CZipException::aborted || e.m_iCause == CZipException::abortedAction ||
            e.m_iCause == CZipException::abortedSafely)
            throw;
        return false;
    }
}

void CZkBkDiskReadThread::ExtractCatalogue() {
    SetStatus("Extract file list");
    m_totalSink.SetFormat("Extract file list");
    const std::string projects = m_manager ? m_manager->GetProjectsFolder() : platform::ProgramHome() + "/Projects";
    m_projectFolder = projects + "/" + m_projectName + "/";
    if (!platform::IsFolder(m_projectFolder)) {
        if (!platform::MakeFolder(m_projectFolder, 0700))
            Fail(common::FormatText("Can't create project CFG folder \n[%s]", m_projectFolder.c_str()));
        // Remembered so that CleanUp removes the project folder only if this restore made it.
        m_madeProjectFolder = true;
    }
    m_configurationPath = m_projectFolder + kConfigurationName;
    // Must be read before anything is extracted: RestoreConfiguration uses it to tell a
    // configuration the project already had from one that comes out of the archive.
    m_hadConfiguration = platform::PathExists(m_configurationPath);

    const std::string kept = m_projectFolder + kCatalogueCopy;
    m_cataloguePath = m_projectFolder + (options.bRestoreProjectState ? kCatalogueName : kCatalogueCopy);
    // The own list is set aside only when the state is restored and a list exists. If the rename
    // fails, keptOwn is false and an empty name goes to ExtractOverOwn, which then has nothing to
    // put back.
    const bool keptOwn = options.bRestoreProjectState && platform::PathExists(m_cataloguePath) &&
                         platform::RenameFile(m_cataloguePath, kept).Ok();
    ExtractOverOwn(kCatalogueName, m_cataloguePath, keptOwn ? kept : std::string(), "Can't extract file list");
    if (keptOwn)
        (void)platform::RemoveFile(kept);
}

// Extracts one entry to path, and on any failure puts the kept file back before it leaves by
// exception. An empty kept means there was nothing to set aside.
void CZkBkDiskReadThread::ExtractOverOwn(const std::string& entryName, const std::string& path, const std::string& kept,
                                         const char* failure) {
    bool extracted = false;
    bool cancelled = false;  // a volume refused, or a stop
    try {
        // The path must lie below m_projectFolder, as its length is cut off to get the new name:
        // with the folder "/p/Foo/" (7 characters), "/p/Foo/project.cfg" gives "project.cfg".
        extracted = ExtractNamedEntry(entryName, path.substr(m_projectFolder.size()));
    } catch (const CZipException&) {
        cancelled = true;
    }
    if (extracted)
        return;
    // Comes before Cancel and Fail because neither returns; later, the project would be left
    // without its own file.
    if (!kept.empty())
        (void)platform::RenameFile(kept, path);
    if (cancelled)
        Cancel();
    Fail(std::string(failure) + " \n[" + path + "]");
}

void CZkBkDiskReadThread::LoadCatalogue() {
    m_catalogue = std::make_unique<CBkProjectFileList>(m_liveProject);
    m_stepSink.SetRange(500, 500);
    m_stepSink.SetFormat("Load file list");
    m_catalogue->SetProgress(&m_stepSink);
    const bool loaded = m_catalogue->Load(m_cataloguePath);
    // The sink is attached for the load only. Detaching it and removing the temporary list both
    // come before CancelTest, so a stop leaves neither behind.
    m_catalogue->SetProgress(nullptr);
    if (!options.bRestoreProjectState)
        (void)platform::RemoveFile(m_cataloguePath);
    CancelTest();
    // Names that would lead outside their root were left out by the load, which names them: each
    // is told, and the run ends with errors.
    for (const std::string& warning : m_catalogue->GetWarnings())
        FileFailed(warning, "not restored");
    // A list that did not load fully counts as a failure but does not end the run, which goes on
    // with what m_catalogue holds.
    if (!loaded)
        FileFailed(m_cataloguePath, m_catalogue->GetError().Text());
}

void CZkBkDiskReadThread::RestoreConfiguration() {
    // The configuration is taken when asked for, and also when only the state is asked for but the
    // project had no configuration. With the state asked for and a project.cfg already there, the
    // function returns and the file stays as it is.
    if (!options.bRestoreProjectConfig && !(options.bRestoreProjectState && !m_hadConfiguration))
        return;
    SetStatus("Extract progect configuration");
    m_totalSink.SetFormat("Extract progect configuration");
    const std::string kept = m_projectFolder + kConfigurationCopy;
    const bool keptOwn = m_hadConfiguration && platform::RenameFile(m_configurationPath, kept).Ok();
    ExtractOverOwn(kConfigurationName, m_configurationPath, keptOwn ? kept : std::string(),
                   "Can't extract project CFG");

    if (!m_liveProject) {
        // The project takes its folder without the final slash, so "/p/Foo/" is passed as
        // "/p/Foo".
        auto project = std::make_unique<CBkProject>(m_projectFolder.substr(0, m_projectFolder.size() - 1), m_manager);
        if (project->Load() && m_manager) {
            // The manager takes ownership, and only of a project that loaded; otherwise the new
            // object goes at the end of this block.
            m_manager->AddProject(std::move(project));
            if (keptOwn)
                (void)platform::RemoveFile(kept);
        }
        return;
    }
    if (m_liveProject->Load()) {
        m_projectReloaded = true;
        if (keptOwn)
            (void)platform::RemoveFile(kept);
        return;
    }
    if (!keptOwn)
        return;
    (void)platform::RenameFile(kept, m_configurationPath);
    (void)m_liveProject->Load();
    Prompt prompt;
    prompt.text = common::FormatText("Can't load project CFG [%s] from archive\nContinue?", m_configurationPath.c_str());
    prompt.caption = "Error";
    prompt.buttons = Buttons::YesNoCancel;
    prompt.icon = Icon::Warning;
    prompt.defaultAnswer = Answer::Yes;
    // By now the earlier configuration is back in place and loaded again, so Yes goes on with it.
    // Any other answer ends the restore.
    if (Ask(prompt) != Answer::Yes)
        Cancel();
}
