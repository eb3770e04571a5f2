// The restore's steps from opening the newest archive to the loaded catalogue and, when asked, the
// project's configuration.

#include <cerrno>
#include <utility>

#include "common/FormatText.h"
#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "engine/archives/ArchiveCatalogue.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/project/ProjectFileNames.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "engine/restore/CZkBkDiskReadThread.h"

using platform::CZipException;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Prompt;

namespace {
constexpr const char* kCatalogueCopy = "LastFilesList.~ls";
constexpr const char* kConfigurationCopy = "project.~cf";
constexpr auto kReplace = platform::HeldFolder::Replace::Yes;
}  // namespace

engine::RestoreArchive CZkBkDiskReadThread::OpenArchive(const std::string& path) {
    try {
        RestoreArchive archive(path, m_totalSink, *this);
        // the password the archives before took goes on to this one, to be proven by its files
        if (m_password.Held())
            archive.Object().ArchiveSetPassword(m_password.Key());
        m_password.ArchiveChanged();
        return archive;
    } catch (const CZipException& e) {
        if (e.m_iCause == CZipException::aborted)
            ThrowCancelled();
        Fail(common::FormatText("No se puede abrir el archivo [%s]: %s", path.c_str(),
                                common::SpanishArchiveErrorText(e).c_str()));
    }
}

engine::RestoreArchive CZkBkDiskReadThread::OpenNewest(const engine::RestoreStart& start) {
    m_totalSink.SetRange(500, 500);
    const std::string name = start.archive->GetName();
    SetStatus(common::FormatText("Open archive [%s]", name.c_str()));
    return OpenArchive(start.archive->GetFolder() + name);
}

// Extracts the entry into the project folder under newName. An encrypted entry (archives written
// with a password keep their settings and catalogue encrypted) takes the password the request gives,
// or asks for it, and asks again after a wrong one. A refused volume or a stop passes on as the
// layer's exception, for the caller to undo what it began and cancel.
CZkBkDiskReadThread::EntryRead CZkBkDiskReadThread::ExtractNamedEntry(RestoreArchive& archive,
                                                                      const engine::ProjectFolder& project,
                                                                      const std::string& entryName,
                                                                      const std::string& newName, std::string& reason) {
    using engine::OwnEntryRead;
    const OwnEntryRead read = engine::ExtractOwnEntryIn(archive.Object(), entryName, project.folder, newName,
                                                        m_password, Questions(), [this] { return IsCancelRequested(); },
                                                        &reason);
    if (read == OwnEntryRead::Extracted)
        return EntryRead::Extracted;
    if (read == OwnEntryRead::Missing)
        reason = "el archivo no lo contiene";
    if (read == OwnEntryRead::Missing || read == OwnEntryRead::Failed)
        return EntryRead::Failed;
    // a password was refused and the person gave up: wrong, unless it was a stop
    return m_password.Held() && !IsCancelRequested() ? EntryRead::WrongPassword : EntryRead::Cancelled;
}

engine::ProjectFolder CZkBkDiskReadThread::OpenProjectFolder() {
    engine::ProjectFolder project;
    project.path = ProjectsFolder() + "/" + m_projectName + "/";
    const auto fail = [&](const platform::Error& error) {
        Fail(common::FormatText("No se puede crear la carpeta del proyecto\n[%s]\n%s", project.path.c_str(),
                                common::SpanishErrorText(error).c_str()));
    };
    if (!m_projects.IsOpen())
        fail(m_projectsUnopened);
    CheckProjectsFolder();
    const platform::Status made = m_projects.MakeFolder(m_projectName, 0700);
    if (!made && made.GetError().SystemCode() != EEXIST)
        fail(made.GetError());
    project.made = made.Ok();
    platform::Result<platform::HeldFolder> opened = m_projects.OpenIn(m_projectName);
    if (!opened)
        fail(opened.GetError());
    project.folder = std::move(*opened);
    return project;
}

engine::ProjectFolder CZkBkDiskReadThread::ExtractCatalogue(RestoreArchive& newest) {
    SetStatus("Extract file list");
    m_totalSink.SetFormat("Extract file list");
    engine::ProjectFolder project = OpenProjectFolder();
    project.configurationPath = project.path + projects::kProjectFileName;
    project.hadConfiguration = project.folder.Has(projects::kProjectFileName);

    const bool restoreState = m_request.options.bRestoreProjectState;
    const std::string name = restoreState ? projects::kCatalogueFileName : kCatalogueCopy;
    project.cataloguePath = project.path + name;
    const bool keptOwn = restoreState && project.folder.Has(name) && project.folder.Rename(name, kCatalogueCopy, kReplace).Ok();
    ExtractOverOwn(newest, project, projects::kCatalogueFileName, name, keptOwn ? kCatalogueCopy : std::string(),
                   "No se puede extraer el catálogo de archivos");
    if (keptOwn)
        (void)project.folder.Remove(kCatalogueCopy);
    return project;
}

void CZkBkDiskReadThread::ExtractOverOwn(RestoreArchive& archive, const engine::ProjectFolder& project,
                                         const std::string& entryName, const std::string& name,
                                         const std::string& kept, const char* failure) {
    const std::string path = project.path + name;
    EntryRead read = EntryRead::Failed;
    std::string reason;
    try {
        read = ExtractNamedEntry(archive, project, entryName, name, reason);
    } catch (const CZipException&) {
        read = EntryRead::Cancelled;  // a volume refused, or a stop
    }
    if (read == EntryRead::Extracted)
        return;
    if (!kept.empty())
        (void)project.folder.Rename(kept, name, kReplace);
    if (read == EntryRead::Cancelled)
        ThrowCancelled();
    if (read == EntryRead::WrongPassword)
        Fail(std::string("Contraseña incorrecta - ") + failure + " \n[" + path + "]");
    // a file not left at its name because the projects folder went from its path (AtomicFile's
    // look after the naming) is told with that reason
    CheckProjectsFolder();
    Fail(std::string(failure) + " \n[" + path + "]" + (reason.empty() ? std::string() : "\n" + reason));
}

std::unique_ptr<const CBkProjectFileList> CZkBkDiskReadThread::LoadCatalogue(const engine::ProjectFolder& project,
                                                                              const engine::RestoreStart& start) {
    auto catalogue = std::make_unique<CBkProjectFileList>(start.liveProject);
    m_stepSink.SetRange(500, 500, "Load file list");
    catalogue->SetProgress(&m_stepSink);
    const std::string name = common::GetFileNameExt(project.cataloguePath);
    const bool loaded = catalogue->LoadIn(project.folder, name);
    catalogue->SetProgress(nullptr);
    if (!m_request.options.bRestoreProjectState)
        (void)project.folder.Remove(name);
    m_counts.catalogueRead = true;
    if (m_request.options.bRestoreFiles) {
        for (const auto& folder : catalogue->Folders)
            m_counts.total += static_cast<int64_t>(folder->GetEntryCount());
    }
    ThrowIfUserBreak();
    // Names that would lead outside their root were left out by the load, which names them: each
    // is told, and the run ends with errors.
    for (const std::string& warning : catalogue->GetWarnings())
        FileFailed(warning, "no se restaura");
    if (!loaded)
        FileFailed(project.cataloguePath, common::SpanishErrorText(catalogue->GetError()));
    return catalogue;
}

void CZkBkDiskReadThread::RestoreConfiguration(RestoreArchive& newest, const engine::ProjectFolder& project,
                                               const engine::RestoreStart& start) {
    const engine::RestoreOptions& options = m_request.options;
    if (!options.bRestoreProjectConfig && !(options.bRestoreProjectState && !project.hadConfiguration))
        return;
    SetStatus("Extract progect configuration");
    m_totalSink.SetFormat("Extract progect configuration");
    // made and loaded through the project's folder held; the projects folder is looked at before it
    // is made, before it is loaded and after (CheckConfigurationPlace)
    CheckProjectsFolder();
    const std::string kept = kConfigurationCopy;
    const bool keptOwn =
        project.hadConfiguration && project.folder.Rename(projects::kProjectFileName, kept, kReplace).Ok();
    ExtractOverOwn(newest, project, projects::kProjectFileName, projects::kProjectFileName,
                   keptOwn ? kept : std::string(), "No se puede extraer la configuración del proyecto");
    CheckConfigurationPlace(project, keptOwn, nullptr);

    if (!start.liveProject) {
        auto loaded = std::make_unique<CBkProject>(project.path.substr(0, project.path.size() - 1), m_manager);
        const bool read = loaded->LoadIn(project.folder);
        CheckConfigurationPlace(project, keptOwn, nullptr);
        if (read && m_manager) {
            m_manager->AddProject(std::move(loaded));
            if (keptOwn)
                (void)project.folder.Remove(kept);
        }
        return;
    }
    const bool read = start.liveProject->LoadIn(project.folder);
    CheckConfigurationPlace(project, keptOwn, start.liveProject);
    if (read) {
        start.hold->SetReloaded();
        if (keptOwn)
            (void)project.folder.Remove(kept);
        return;
    }
    if (!keptOwn)
        return;
    (void)project.folder.Rename(kept, projects::kProjectFileName, kReplace);
    (void)start.liveProject->LoadIn(project.folder);
    Prompt prompt;
    prompt.text = common::FormatText("Can't load project CFG [%s] from archive\nContinue?", project.configurationPath.c_str());
    prompt.caption = "Error";
    prompt.buttons = Buttons::YesNoCancel;
    prompt.icon = Icon::Warning;
    prompt.defaultAnswer = Answer::Yes;
    if (Ask(prompt) != Answer::Yes)
        ThrowCancelled();
}

void CZkBkDiskReadThread::CheckConfigurationPlace(const engine::ProjectFolder& project, bool keptOwn,
                                                  CBkProject* live) {
    const std::string refusal = ProjectsFolderRefusal();
    if (refusal.empty())
        return;
    if (keptOwn)
        (void)project.folder.Rename(kConfigurationCopy, projects::kProjectFileName, kReplace);
    else if (!project.hadConfiguration)
        (void)project.folder.Remove(projects::kProjectFileName);
    if (live)
        (void)live->LoadIn(project.folder);
    Fail(refusal);
}
