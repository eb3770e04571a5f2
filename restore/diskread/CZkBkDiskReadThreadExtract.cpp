// The restore's extraction: the root folders, the source of each older archive, the password, the
// files of the newest archive and then those of each older archive, newest first.

#include <optional>

#include "common/FormatText.h"
#include "common/PathText.h"
#include "platform/core/FileSystem.h"
#include "platform/zip/CZipException.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "restore/diskread/CZkBkDiskReadThread.h"
#include "restore/diskread/CZkDiskReadException.h"

using platform::CZipException;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Prompt;

namespace {

// A root folder the files may be written below: absolute, every component a plain name.
bool IsPlainAbsoluteFolder(const std::string& path) {
    // Later code joins the root and the relative name without adding a separator, hence the demand
    // for a final slash. It also means that the find below always meets a slash.
    if (path.empty() || path[0] != '/' || path.back() != '/')
        return false;
    size_t start = 1;
    while (start < path.size()) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end - start);
        // "/data/x/" passes. "/data//x/" fails on its empty part and "/data/../x/" on "..". A bare
        // "/" passes, since the loop starts at 1, which is already the end of the path.
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the final slash, so a file name can be appended directly: "/b/old.zip" gives "/b/". A path
// without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Records the failure and returns, so callers carry on with the next file. The failed count is
// also part of the files done in ShowFilesDone, so refused files still move the bar.
void CZkBkDiskReadThread::FileFailed(const std::string& path, const std::string& reason) {
    ++m_counts.failed;
    m_view->FileFailed(path, reason);
}

// Settles everything that needs the user before the first file is written. It works on the loaded
// catalogue, so LoadCatalogue has to come first, and it leaves behind final root paths, m_sources,
// the password and the total that progress is measured against.
void CZkBkDiskReadThread::Prepare() {
    SetStatus("Get root folder info");
    if (m_liveProject) {
        for (const auto& folder : m_catalogue->Folders) {
            // The live project's present root replaces the path stored in the catalogue, matched
            // by id. A folder whose id the project no longer has keeps the stored path.
            if (const CBkRootItem* root = m_liveProject->FindRootById(static_cast<int32_t>(folder->Id)))
                folder->Path = root->GetRootPath();
        }
    }
    std::vector<platform::ui::FolderRow> rows;
    for (size_t i = 0; i < m_catalogue->Folders.size(); ++i)
        rows.push_back({common::FormatText("Folder %d", static_cast<int>(i + 1)), m_catalogue->Folders[i]->Path});
    if (!Questions().AskFolders("Editar Carpeta Raíz del Backup", rows) || IsCancelRequested())
        Cancel();
    // The dialog edits rows in place, and row i belongs to folder i. The second bound keeps the
    // index valid should the number of rows have changed.
    for (size_t i = 0; i < rows.size() && i < m_catalogue->Folders.size(); ++i) {
        std::string path = rows[i].path;
        // The slash is what IsPlainAbsoluteFolder and the joining of names expect: "/home/u"
        // becomes "/home/u/". An emptied path stays empty and is refused later by RootIsSafe.
        if (!path.empty() && path.back() != '/')
            path += '/';
        m_catalogue->Folders[i]->Path = path;
    }

    SetStatus("Select using local/removable copy of archive");
    ChooseSources();

    if (m_catalogue->PwdExists) {
        const platform::ui::PasswordReply reply = Questions().AskPassword({false});
        if (reply.choice != platform::ui::PasswordChoice::Ok || IsCancelRequested())
            Cancel();
        m_archive.ArchiveSetPassword(reply.password);
    }
    // Counts the entries of every folder, whichever archive holds them, so the overall bar spans
    // the newest and the older archives together.
    for (const auto& folder : m_catalogue->Folders)
        m_counts.total += static_cast<int64_t>(folder->GetEntryCount());
}

// Archives are numbered from 1, oldest first, and archive n has its source in m_sources[n - 1].
// The newest, numbered count, is already open and keeps kSourceSkip. With three archives, only
// slots 0 and 1 can get another source.
void CZkBkDiskReadThread::ChooseSources() {
    const size_t count = m_catalogue->Archives.size();
    m_sources.assign(count, kSourceSkip);
    if (count <= 1)
        return;
    for (size_t n = 1; n < count; ++n) {
        // An archive without state in the catalogue stays skipped, so the user is neither asked
        // about it nor asked for its disk.
        if (m_catalogue->HasState(static_cast<int>(n)))
            m_sources[n - 1] = kSourceRemovable;
    }
    if (!options.bUseLocalCopies)
        return;
    // Ticked rows are read from the copy in the backup folder; a row without a copy there cannot
    // be ticked and is read from a disk or a file the user points to.
    std::vector<platform::ui::TickRow> rows;
    std::vector<size_t> numbers;
    bool rescanned = false;
    // Counts down so that the rows show the newer archives first. The early return for count <= 1
    // ensures that n starts at 1 or more, and the unsigned n stops at 0 without wrapping.
    for (size_t n = count - 1; n >= 1; --n) {
        if (m_sources[n - 1] == kSourceSkip)
            continue;
        const std::string& name = m_catalogue->Archives[n - 1];
        std::shared_ptr<CBkArchiveRecord> entry = m_group ? m_group->FindArchive(name) : nullptr;
        // A record alone is not enough: the file it names may be gone.
        bool available = entry && platform::PathExists(entry->GetPath());
        // One rescan of the group serves the whole list, since a scan that did not find this
        // archive covers the later rows as well.
        if (!available && m_group && !rescanned) {
            m_group->Scan(0);
            rescanned = true;
            entry = m_group->FindArchive(name);
            available = entry && platform::PathExists(entry->GetPath());
        }
        rows.push_back({name, available, available});
        numbers.push_back(n);
    }
    if (!Questions().AskTicks("Seleccionar copia de archivos locales", rows) || IsCancelRequested())
        Cancel();
    // numbers leads from a row back to its archive, because skipped archives have no row. With
    // four archives of which 1 and 3 are needed, numbers is {3, 1}, so the second row sets
    // m_sources[0].
    for (size_t i = 0; i < rows.size(); ++i)
        m_sources[numbers[i] - 1] = rows[i].tickable && rows[i].ticked ? kSourceLocal : kSourceRemovable;
}

void CZkBkDiskReadThread::ExtractNewest() {
    SetStatus("Restaurar archivos desde el actual");
    // The highest number is the newest archive. RootIsSafe compares against it to know that this
    // is the pass in which refused files are told.
    m_archiveNumber = static_cast<int>(m_catalogue->Archives.size());
    for (const auto& folder : m_catalogue->Folders) {
        CancelTest();
        SetStatus(common::FormatText("Extraer carpeta root[%s]", folder->Path.c_str()));
        if (!RootIsSafe(*folder))
            continue;
        // A root folder that can't be made ends the whole restore, unlike a refused root, which is
        // passed over.
        if (!platform::IsFolder(folder->Path) && !platform::MakeFolders(folder->Path))
            Fail("Imposible crear Carpeta");
        RegisterCallbacks();
        m_totalSink.SetFormat("Extraer arch '%s'");
        ExtractFolder(*folder, true);
    }
    m_archive.ArchiveClose();
    SetStatus("Unpacked archivo actual");
}

// A root whose path would let files land anywhere (relative, or with "." or ".." in it) is refused:
// its files are told one by one and the others go on.
bool CZkBkDiskReadThread::RootIsSafe(const CBkFileListFolder& folder) {
    if (IsPlainAbsoluteFolder(folder.Path))
        return true;
    // RootIsSafe is asked again for each older archive. Telling all of the folder's files in the
    // newest pass alone keeps them from being counted as failed more than once.
    if (m_archiveNumber == static_cast<int>(m_catalogue->Archives.size())) {
        for (const CBkFileEntry& entry : folder.GetEntries())
            FileFailed(folder.Path + entry.Folder + entry.FileName, "refused: the root folder is not a plain absolute path");
    }
    return false;
}

// Accounts for the files of an archive that was not found or did not open, so that they appear
// among the failures and the total still adds up.
void CZkBkDiskReadThread::ReportArchiveFiles(int archiveNumber, const std::string& reason) {
    for (const auto& folder : m_catalogue->Folders) {
        if (!IsPlainAbsoluteFolder(folder->Path))
            continue;  // told already
        for (const CBkFileEntry& entry : folder->GetEntries()) {
            if (entry.ArchiveNumber == archiveNumber)
                FileFailed(folder->Path + entry.Folder + entry.FileName, reason);
        }
    }
}

// Returns the path of an archive that exists, or an empty string when it is to be passed over; a
// stop leaves by exception instead. An archive marked as local is never asked for, even if its
// copy has gone since ChooseSources.
std::string CZkBkDiskReadThread::FindOlderArchive(const std::string& name, int source) {
    if (source == kSourceLocal) {
        const std::shared_ptr<CBkArchiveRecord> entry = m_group ? m_group->FindArchive(name) : nullptr;
        return entry && platform::PathExists(entry->GetPath()) ? entry->GetPath() : std::string();
    }
    // The folder is asked for once and then kept for the remaining older archives, which are
    // expected beside the first one found.
    if (m_previousFolder.empty()) {
        platform::ui::OpenFileQuestion question;
        question.caption = common::FormatText("Project [%s] Archive Files", m_projectName.c_str());
        question.initialPath = FolderOf(m_archivePath) + name;
        question.namePattern = name;
        for (;;) {
            const std::string chosen = Questions().AskOpenFile(question);
            // Tested before the empty answer, since a stop must end the restore while a dialog
            // closed without a choice only passes over this archive.
            if (IsCancelRequested())
                Cancel();
            if (chosen.empty())
                return {};
            // The name must match exactly, including case. A wrong file brings a warning and the
            // same question again.
            if (FileNameOf(chosen) == name) {
                m_previousFolder = FolderOf(chosen);
                break;
            }
            Prompt wrong;
            wrong.text = "It's not correct archive filename!";
            wrong.caption = "Warning";
            wrong.icon = Icon::Warning;
            Ask(wrong);
        }
    }
    const std::string path = m_previousFolder + name;
    while (!platform::PathExists(path)) {
        // With a removable target, CheckDisk may bring the right disk within reach, so the path is
        // tested once more before the user is asked for it.
        if (target.iTargetType == projects::TargetType::RemovableDrive)
            CheckDisk();
        if (platform::PathExists(path))
            break;
        Prompt prompt;
        prompt.text = common::FormatText("Enter disk with archive [%s] please!", name.c_str());
        prompt.caption = "Restoration";
        prompt.buttons = Buttons::OkCancel;
        prompt.icon = Icon::Warning;
        prompt.defaultAnswer = Answer::Cancel;
        if (Ask(prompt) != Answer::Ok) {
            // A stop may also end the question with an answer other than Ok, so it is ruled out
            // before the archive is passed over.
            CancelTest();
            return {};  // the user has no such disk: the archive is passed over, its files told
        }
    }
    return path;
}

void CZkBkDiskReadThread::ExtractOlder() {
    SetStatus("Extraer archivos de archivos previos");
    // In backup folder mode there is no folder to assume for an archive without a local copy, so
    // it starts empty and FindOlderArchive asks. Otherwise the search starts beside the archive
    // the user chose.
    m_previousFolder = mode == Mode::BackupFolder ? std::string() : FolderOf(m_archivePath);
    // From the second newest down to the oldest: with three archives, n is 2 and then 1. Each
    // file's ArchiveNumber names the one archive it is read from.
    for (int n = static_cast<int>(m_catalogue->Archives.size()) - 1; n >= 1; --n) {
        m_archiveNumber = n;
        CancelTest();
        const std::string& name = m_catalogue->Archives[static_cast<size_t>(n - 1)];
        const int source = m_sources[static_cast<size_t>(n - 1)];
        if (source == kSourceSkip)
            continue;
        SetStatus(common::FormatText("Abrir archivo[%s]", name.c_str()));
        const std::string path = FindOlderArchive(name, source);
        if (path.empty()) {
            ReportArchiveFiles(n, common::FormatText("archive [%s] not found", name.c_str()));
            continue;
        }
        SetStatus(common::FormatText("Open prev archive [%s]", name.c_str()));
        try {
            OpenArchive(path);
        } catch (const CZkDiskReadException& e) {
            // An exception with m_show false is a cancel and must pass through; caught here, the
            // loop would go on to the next archive after the user had stopped the run.
            if (!e.m_show)
                throw;
            // A damaged older archive costs its own files only.
            ReportArchiveFiles(n, e.GetErrorMessage());
            continue;
        }
        SetStatus(common::FormatText("Restore files from prev archive [%s]", name.c_str()));
        for (const auto& folder : m_catalogue->Folders) {
            CancelTest();
            SetStatus(common::FormatText("Extract root folder [%s]", folder->Path.c_str()));
            // The root folders are not made here: ExtractNewest has already done so, and for that
            // reason runs first.
            if (!RootIsSafe(*folder))
                continue;
            RegisterCallbacks();
            m_totalSink.SetFormat("Extract file '%s'");
            ExtractFolder(*folder, false);
        }
        m_archive.ArchiveClose();
        SetStatus(common::FormatText("Prev archive [%s] is unpacked", name.c_str()));
    }
}

void CZkBkDiskReadThread::CleanUp() {
    SetStatus("Erasing temporary files");
    // Only what this restore made goes: the backup folder it made, left empty, and the project
    // folder it made for the catalogue alone.
    if (m_madeBackupFolder && !m_projectBackupFolder.empty() && platform::IsFolder(m_projectBackupFolder))
        (void)platform::RemoveFolder(m_projectBackupFolder);
    // With neither the configuration nor the state restored, the new folder served only to hold
    // the list while it was read. The test for project.cfg protects a folder that has since gained
    // a configuration.
    if (m_madeProjectFolder && !options.bRestoreProjectConfig && !options.bRestoreProjectState &&
        !platform::PathExists(m_configurationPath))
        (void)platform::RemoveTree(m_projectFolder);
    m_endValue = 1;
    m_view->SetOverall(1000);
    SetStatus("Restoring project complete");
    // Set last, once every step has been passed without an exception. Files counted as failed do
    // not change it; the window learns of them through the counts and the errors flag.
    m_result = kResultOk;
}
