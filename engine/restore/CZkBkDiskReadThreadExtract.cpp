// The restore's extraction: the root folders, the source of each older archive, the password, the
// files of the newest archive and then those of each older archive, newest first.

#include <cerrno>
#include <optional>

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "common/PathText.h"
#include "platform/core/FileSystem.h"
#include "platform/core/RootFolder.h"
#include "platform/zip/ArchiveMadeFolder.h"
#include "platform/zip/CZipException.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/ProjectFileNames.h"
#include "engine/worker/CZkBackupThreadException.h"
#include "engine/restore/CZkBkDiskReadThread.h"
#include "engine/restore/RestoreRoots.h"

using platform::CZipException;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Prompt;

namespace {

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void CZkBkDiskReadThread::FileFailed(const std::string& path, const std::string& reason) {
    ++m_counts.failed;
    Log('E', common::FormatText("No restaurado [%s]: %s", path.c_str(), reason.c_str()));
    m_view->FileFailed(path, reason);
}

engine::RestorePlan CZkBkDiskReadThread::Prepare(RestoreArchive& newest, const CBkProjectFileList& catalogue,
                                                 const engine::RestoreStart& start) {
    SetStatus("Get root folder info");
    engine::RestorePlan plan;
    plan.roots = ChooseRoots(newest, catalogue, start.liveProject);
    SetStatus("Select using local/removable copy of archive");
    plan.sources = ChooseSources(catalogue, start.group.get());
    TakePassword(newest, catalogue);
    uint64_t bytes = 0;  // of the catalogue's files
    for (const auto& folder : catalogue.Folders) {
        for (const CBkFileEntry& entry : folder->GetEntries())
            bytes += static_cast<uint64_t>(entry.Size > 0 ? entry.Size : 0);
    }
    // The second half of the bar goes by the bytes of the files, written or not.
    if (bytes > 0) {
        m_totalSink.SetRange(500, 1000);
        m_totalSink.SetBytes(0, bytes);
    }
    return plan;
}

std::vector<engine::RestoreRoot> CZkBkDiskReadThread::ChooseRoots(RestoreArchive& newest,
                                                                   const CBkProjectFileList& catalogue,
                                                                   const CBkProject* liveProject) {
    Roots roots;
    std::vector<platform::ui::FolderRow> rows;
    for (size_t i = 0; i < catalogue.Folders.size(); ++i) {
        const CBkFileListFolder& folder = *catalogue.Folders[i];
        const CBkRootItem* live =
            liveProject ? liveProject->FindRootById(static_cast<int32_t>(folder.Id)) : nullptr;
        roots.push_back({&folder, live ? live->GetRootPath() : folder.Path});
        rows.push_back({common::FormatText("Folder %d", static_cast<int>(i + 1)), roots.back().path});
    }
    engine::MoveRootsBelow(m_request.destination, rows);
    newest.Object().ArchiveSetChosenFolder(m_request.destination);
    if (!Questions().AskFolders("Editar Carpeta Raíz del Backup", rows) || IsCancelRequested())
        ThrowCancelled();
    for (size_t i = 0; i < rows.size() && i < roots.size(); ++i) {
        roots[i].path = rows[i].path;
        if (!roots[i].path.empty() && roots[i].path.back() != '/')
            roots[i].path += '/';
    }
    return roots;
}

void CZkBkDiskReadThread::TakePassword(RestoreArchive& newest, const CBkProjectFileList& catalogue) {
    m_password.ExpectEncryptedFiles(catalogue.PwdExists);
    // Taken already when the catalogue was encrypted; asked here for archives that store it plain
    // (written before the catalogue took the archive's encryption).
    if (!catalogue.PwdExists || m_password.Held())
        return;
    if (m_password.Next(Questions(), false) != engine::ArchivePassword::Turn::Try || IsCancelRequested())
        ThrowCancelled();
    newest.Object().ArchiveSetPassword(m_password.Key());
}

std::vector<engine::ArchiveSource> CZkBkDiskReadThread::ChooseSources(const CBkProjectFileList& catalogue,
                                                                      CBkProjectArchives* group) {
    const size_t count = catalogue.Archives.size();
    std::vector<ArchiveSource> sources(count, ArchiveSource::Skip);
    if (count <= 1)
        return sources;
    for (size_t n = 1; n < count; ++n) {
        if (catalogue.HasState(static_cast<int>(n)))
            sources[n - 1] = ArchiveSource::Removable;
    }
    if (!m_request.options.bUseLocalCopies)
        return sources;
    // Ticked rows are read from the copy in the backup folder; a row without a copy there cannot
    // be ticked and is read from a disk or a file the user points to.
    std::vector<platform::ui::TickRow> rows;
    std::vector<size_t> numbers;
    bool rescanned = false;
    for (size_t n = count - 1; n >= 1; --n) {
        if (sources[n - 1] == ArchiveSource::Skip)
            continue;
        const std::string& name = catalogue.Archives[n - 1];
        std::shared_ptr<CBkArchiveRecord> entry = group ? group->FindArchive(name) : nullptr;
        bool available = entry && platform::PathExists(entry->GetPath());
        if (!available && group && !rescanned) {
            group->Scan(0);
            rescanned = true;
            entry = group->FindArchive(name);
            available = entry && platform::PathExists(entry->GetPath());
        }
        rows.push_back({name, available, available});
        numbers.push_back(n);
    }
    if (!Questions().AskTicks("Seleccionar copia de archivos locales", rows) || IsCancelRequested())
        ThrowCancelled();
    for (size_t i = 0; i < rows.size(); ++i)
        sources[numbers[i] - 1] = rows[i].tickable && rows[i].ticked ? ArchiveSource::Local : ArchiveSource::Removable;
    return sources;
}

void CZkBkDiskReadThread::ExtractNewest(RestoreArchive& newest, const CBkProjectFileList& catalogue,
                                        const Roots& roots) {
    SetStatus("Restaurar archivos desde el actual");
    const int number = static_cast<int>(catalogue.Archives.size());
    for (const RestoreRoot& root : roots) {
        ThrowIfUserBreak();
        SetStatus(common::FormatText("Extraer carpeta root[%s]", root.path.c_str()));
        if (!RootIsSafe(catalogue, root, number))
            continue;
        // the folders' entries before any folder is made: each is made with its owner and mode
        m_folderModes.Learn(newest.Object(), *root.folder, root.path,
                            root.folder->GetArchiveFolderName(number) + "/", true);
        if (!MakeRootFolder(root))
            continue;
        newest.FollowProgress();
        m_totalSink.SetFormat("Extraer arch '%s'");
        ExtractFolder(newest, catalogue, roots, root, number);
    }
    newest.Close();
    SetStatus("Unpacked archivo actual");
}

// The root folder is reached from '/' by descriptors and made where missing: below the destination
// the person chose no link is followed, above it (and on the way to the original place) only a
// link the link rule allows. A root that cannot be reached or made is not restored: each of its
// files, of every archive, is told once with the reason; behind a link the others go on, otherwise
// (a read-only disk, a file in the way) the restore ends there with the reason.
bool CZkBkDiskReadThread::MakeRootFolder(const RestoreRoot& root) {
    // each folder made given its owner and mode before its name, as the folders below it are
    std::vector<platform::ArchiveMadeFolder> made;
    const platform::FolderMaker maker = platform::ListingFolderMaker(
        [&modes = m_folderModes](const std::string& path) { return modes.Making(path); }, made);
    const platform::Result<platform::RootFolder> opened =
        platform::RootFolder::Open(root.path, true, m_request.destination, &maker);
    m_folderModes.Made(std::move(made));
    if (opened)
        return true;
    m_refusedRoots.insert(root.folder);
    const std::string reason = common::SpanishErrorText(opened.GetError());
    for (const CBkFileEntry& entry : root.folder->GetEntries()) {
        FileFailed(root.path + entry.Folder + entry.FileName, reason);
        FileDone(entry);
    }
    if (opened.GetError().SystemCode() != ELOOP)
        // the folder and the system's reason (permission, read-only, no space, a file in the way)
        Fail(common::FormatText("Imposible crear Carpeta [%s]\n%s", root.path.c_str(),
                                common::SpanishErrorText(opened.GetError()).c_str()));
    return false;
}

// A root whose path would let files land anywhere (relative, or with "." or ".." in it) is refused:
// its files are told one by one (once, with the newest archive) and the others go on.
bool CZkBkDiskReadThread::RootIsSafe(const CBkProjectFileList& catalogue, const RestoreRoot& root, int archiveNumber) {
    if (m_refusedRoots.contains(root.folder))
        return false;  // told already
    if (engine::IsPlainAbsoluteFolder(root.path))
        return true;
    if (archiveNumber == static_cast<int>(catalogue.Archives.size())) {
        for (const CBkFileEntry& entry : root.folder->GetEntries()) {
            FileFailed(root.path + entry.Folder + entry.FileName, "rechazado: la carpeta raíz no es una ruta absoluta simple");
            FileDone(entry);
        }
    }
    return false;
}

void CZkBkDiskReadThread::ReportArchiveFiles(const Roots& roots, int archiveNumber, const std::string& reason) {
    for (const RestoreRoot& root : roots) {
        if (!engine::IsPlainAbsoluteFolder(root.path) || m_refusedRoots.contains(root.folder))
            continue;  // told already
        for (const CBkFileEntry& entry : root.folder->GetEntries()) {
            if (entry.ArchiveNumber == archiveNumber) {
                FileFailed(root.path + entry.Folder + entry.FileName, reason);
                FileDone(entry);
            }
        }
    }
}

std::string CZkBkDiskReadThread::FindOlderArchive(const std::string& name, ArchiveSource source,
                                                  const engine::RestoreStart& start, std::string& previousFolder) {
    if (source == ArchiveSource::Local) {
        const std::shared_ptr<CBkArchiveRecord> entry = start.group ? start.group->FindArchive(name) : nullptr;
        return entry && platform::PathExists(entry->GetPath()) ? entry->GetPath() : std::string();
    }
    if (previousFolder.empty()) {
        platform::ui::OpenFileQuestion question;
        question.caption = common::FormatText("Project [%s] Archive Files", m_projectName.c_str());
        question.initialPath = FolderOf(start.archivePath) + name;
        question.namePattern = name;
        for (;;) {
            const std::string chosen = Questions().AskOpenFile(question);
            if (IsCancelRequested())
                ThrowCancelled();
            if (chosen.empty())
                return {};
            if (FileNameOf(chosen) == name) {
                previousFolder = FolderOf(chosen);
                break;
            }
            Prompt wrong;
            wrong.text = "It's not correct archive filename!";
            wrong.caption = "Warning";
            wrong.icon = Icon::Warning;
            Ask(wrong);
        }
    }
    const std::string path = previousFolder + name;
    while (!platform::PathExists(path)) {
        if (m_request.source.iTargetType == projects::TargetType::RemovableDrive)
            CheckDisk();
        if (platform::PathExists(path))
            break;
        Prompt prompt;
        // a disk to put in only where the archives are on removable disks; a folder on a disk
        // is named as the place the archive was looked for
        prompt.text = m_request.source.iTargetType == projects::TargetType::RemovableDrive
                          ? common::FormatText("Enter disk with archive [%s] please!", name.c_str())
                          : common::FormatText("No se encuentra el archivo [%s] en [%s].\nAceptar busca de nuevo.",
                                               name.c_str(), previousFolder.c_str());
        prompt.caption = "Restoration";
        prompt.buttons = Buttons::OkCancel;
        prompt.icon = Icon::Warning;
        prompt.defaultAnswer = Answer::Cancel;
        if (Ask(prompt) != Answer::Ok) {
            ThrowIfUserBreak();
            return {};  // the user has no such disk: the archive is passed over, its files told
        }
    }
    return path;
}

void CZkBkDiskReadThread::ExtractOlder(const CBkProjectFileList& catalogue, const engine::RestorePlan& plan,
                                       const engine::RestoreStart& start) {
    SetStatus("Extraer archivos de archivos previos");
    std::string previousFolder = m_request.mode == Mode::BackupFolder ? std::string() : FolderOf(start.archivePath);
    for (int n = static_cast<int>(catalogue.Archives.size()) - 1; n >= 1; --n) {
        ThrowIfUserBreak();
        const std::string& name = catalogue.Archives[static_cast<size_t>(n - 1)];
        const ArchiveSource source = plan.sources[static_cast<size_t>(n - 1)];
        if (source == ArchiveSource::Skip)
            continue;
        SetStatus(common::FormatText("Abrir archivo[%s]", name.c_str()));
        const std::string path = FindOlderArchive(name, source, start, previousFolder);
        if (path.empty()) {
            ReportArchiveFiles(plan.roots, n, common::FormatText("archive [%s] not found", name.c_str()));
            continue;
        }
        SetStatus(common::FormatText("Open prev archive [%s]", name.c_str()));
        std::optional<RestoreArchive> older;
        try {
            older.emplace(OpenArchive(path));
        } catch (const CZkBackupThreadException&) {
            if (m_result != kResultFailed)
                throw;
            // A damaged older archive costs its own files only.
            const std::string reason = m_failure;
            m_result = kResultOk;
            m_failure.clear();
            ReportArchiveFiles(plan.roots, n, reason);
            continue;
        }
        older->Object().ArchiveSetChosenFolder(m_request.destination);
        SetStatus(common::FormatText("Restore files from prev archive [%s]", name.c_str()));
        for (const RestoreRoot& root : plan.roots) {
            ThrowIfUserBreak();
            SetStatus(common::FormatText("Extract root folder [%s]", root.path.c_str()));
            if (!RootIsSafe(catalogue, root, n))
                continue;
            older->FollowProgress();
            m_totalSink.SetFormat("Extract file '%s'");
            ExtractFolder(*older, catalogue, plan.roots, root, n);
        }
        older->Close();
        SetStatus(common::FormatText("Prev archive [%s] is unpacked", name.c_str()));
    }
}

void CZkBkDiskReadThread::CleanUp(const engine::BackupFolder& backup, const engine::ProjectFolder& project) {
    SetStatus("Erasing temporary files");
    // Only what this restore made goes: the backup folder it made, left empty, and the project
    // folder it made for the catalogue alone.
    if (backup.made && !backup.path.empty() && platform::IsFolder(backup.path))
        (void)platform::RemoveFolder(backup.path);
    if (project.made && !m_request.options.bRestoreProjectConfig && !m_request.options.bRestoreProjectState) {
        const platform::Result<platform::HeldFolder> made = m_projects.OpenIn(m_projectName);
        if (made && !made->Has(projects::kProjectFileName))
            (void)m_projects.RemoveTree(m_projectName);
    }
    m_endValue = 1;
    m_view->SetOverall(1000);
    SetStatus("Restoring project complete");
    m_result = kResultOk;
}
