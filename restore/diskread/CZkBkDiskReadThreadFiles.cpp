// The files of one root folder that the archive being read holds: which to write, then writing them,
// with the questions a failure asks.

#include "common/FormatText.h"
#include "platform/core/FileSystem.h"
#include "platform/zip/CZipException.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "restore/diskread/CZkBkDiskReadThread.h"

using platform::ArchiveExtractItem;
using platform::CZipException;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Prompt;

namespace {

// The folder's files go to the archive layer a batch at a time: what waits for its turn (each
// file's path) stays small however many files a root folder holds.
constexpr size_t kExtractBatch = 4096;

bool IsStop(const CZipException& e) {
    return e.m_iCause == CZipException::abortedAction || e.m_iCause == CZipException::abortedSafely;
}

}  // namespace

// Whether to write the file: false for a file left as it is (unchanged with only-modified files,
// or one the user keeps).
bool CZkBkDiskReadThread::WantFile(const CBkFileEntry& entry, const std::string& path) {
    const platform::Result<platform::PathInfo> info = platform::QueryPath(path, platform::Links::NoFollow);
    if (!info)
        return true;
    if (m_request.options.bOnlyModified && info->kind == platform::PathInfo::Kind::File &&
        info->size == static_cast<uint64_t>(entry.Size) && info->mtimeSeconds == entry.Time.Seconds())
        return false;
    if (m_overwrite.all)
        return true;
    if (m_overwrite.none)
        return false;
    platform::ui::OverwriteQuestion question;
    question.caption = "ArcRead pregunta";
    question.text = common::FormatText("File [%s] already exists. Overwrite it?", path.c_str());
    question.path = path;
    question.newTime = entry.Time.Seconds();
    question.existingTime = info->mtimeSeconds;
    const platform::ui::OverwriteReply reply = Questions().AskOverwrite(question);
    if (reply.choice == platform::ui::OverwriteChoice::Cancel || IsCancelRequested())
        ThrowCancelled();
    const bool yes = reply.choice == platform::ui::OverwriteChoice::Yes;
    if (reply.applyToAll)
        (yes ? m_overwrite.all : m_overwrite.none) = true;
    return yes;
}

// A file that could not be written: Yes goes on without it, anything else cancels the restore.
void CZkBkDiskReadThread::AskToGoOn(const std::string& relative, const std::string& path, const std::string& reason,
                                   bool newest) {
    Prompt prompt;
    prompt.text = common::FormatText(newest ? "No se puede extraer\n[%s]\nContinuar?" : "Can't extract file \n[%s]\nContinue?",
                                     relative.c_str());
    prompt.caption = newest ? "excepcion DiskRead" : "DiskRead exception";
    prompt.buttons = Buttons::YesNoCancel;
    prompt.icon = Icon::Error;
    prompt.defaultAnswer = Answer::Yes;
    if (Ask(prompt) != Answer::Yes)
        ThrowCancelled();
    FileFailed(path, reason);
}

void CZkBkDiskReadThread::ShowFilesDone() {
    const int64_t total = m_counts.total > 0 ? m_counts.total : 1;
    const int64_t done = m_counts.restored + m_counts.unchanged + m_counts.failed;
    const int position = 500 + static_cast<int>(500 * (done < total ? done : total) / total);
    m_totalSink.SetRange(position, position);
    m_view->SetOverall(position);
}

void CZkBkDiskReadThread::ExtractFolder(const CBkProjectFileList& catalogue, CBkFileListFolder& folder,
                                        int archiveNumber) {
    const bool newest = archiveNumber == static_cast<int>(catalogue.Archives.size());
    const std::string inArchive = folder.GetArchiveFolderName(archiveNumber) + "/";
    std::vector<ArchiveExtractItem> items;
    std::vector<const CBkFileEntry*> files;  // of items, in their order
    const auto extract = [&] {
        ShowFilesDone();
        ExtractFiles(folder, items, files, newest);
        items.clear();
        files.clear();
    };
    for (const CBkFileEntry& entry : folder.GetEntries()) {
        if (entry.ArchiveNumber != archiveNumber)
            continue;
        ThrowIfUserBreak();
        const std::string relative = entry.Folder + entry.FileName;
        const std::string path = folder.Path + relative;
        if (!WantFile(entry, path)) {
            ++m_counts.unchanged;
            continue;
        }
        const int64_t index =
            m_archive.ArchiveFindEntry(inArchive + relative, platform::ArchiveCaseMode::insensitive, false);
        if (index < 0) {
            AskToGoOn(relative, path, "not in the archive", newest);
            continue;
        }
        items.push_back({static_cast<uint64_t>(index), relative});
        files.push_back(&entry);
        if (items.size() == kExtractBatch)
            extract();
    }
    extract();
}

void CZkBkDiskReadThread::ExtractFiles(const CBkFileListFolder& folder, const std::vector<ArchiveExtractItem>& items,
                                       const std::vector<const CBkFileEntry*>& files, bool newest) {
    // The files go below the root as the catalogue names them; the layer refuses a name that
    // would lead outside it, and writes each under a temporary name until it is whole.
    const std::string into = folder.Path.size() > 1 ? folder.Path.substr(0, folder.Path.size() - 1) : folder.Path;
    size_t next = 0;
    while (next < items.size()) {
        bool again = false;  // a new password for the file at `next`
        size_t told = next;
        const auto outcome = [&](uint64_t, const CZipException* failure) {
            const CBkFileEntry& entry = *files[told];
            const std::string& relative = items[told].name;
            const std::string path = folder.Path + relative;
            ++told;
            if (!failure) {
                ++m_counts.restored;
                m_counts.bytes += static_cast<uint64_t>(entry.Size);
                ShowFilesDone();
                return true;
            }
            if (failure->m_iCause == CZipException::aborted)
                ThrowCancelled();  // a volume refused
            if (failure->m_iCause == CZipException::unsafeName) {
                FileFailed(path, "refused: the name leads outside its root folder");
                ShowFilesDone();
                return true;
            }
            if (failure->m_iCause == CZipException::badPassword) {
                const platform::ui::PasswordReply reply = Questions().AskPassword({true});
                if (IsCancelRequested() || reply.choice == platform::ui::PasswordChoice::Cancel)
                    ThrowCancelled();
                if (reply.choice == platform::ui::PasswordChoice::Ok) {
                    m_archive.ArchiveSetPassword(reply.password);
                    again = true;
                    --told;
                    return false;
                }
            }
            AskToGoOn(relative, path, platform::ArchiveErrorText(*failure), newest);
            ShowFilesDone();
            return true;
        };
        try {
            if (next == 0) {
                m_archive.ArchiveExtractEntries(items, into, m_request.extractThreads, outcome);
            } else {
                const std::vector<ArchiveExtractItem> rest(items.begin() + static_cast<std::ptrdiff_t>(next), items.end());
                m_archive.ArchiveExtractEntries(rest, into, m_request.extractThreads, outcome);
            }
        } catch (const CZipException& e) {
            if (IsStop(e) || e.m_iCause == CZipException::aborted)
                ThrowCancelled();
            throw;
        }
        next = again ? told : items.size();
    }
}
