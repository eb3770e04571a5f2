// The files of one root folder that the archive being read holds: which to write, then writing them,
// with the questions a failure asks.

#include <cerrno>
#include <iterator>
#include <string_view>
#include <utility>

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "platform/core/ErrorKinds.h"
#include "platform/core/FileSystem.h"
#include "platform/core/OpenFileLimit.h"
#include "platform/core/Thread.h"
#include "platform/zip/CZipException.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "engine/restore/CZkBkDiskReadThread.h"
#include "engine/restore/RestoreRoots.h"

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

constexpr const char* kDamagedText = "damaged: its data does not match what was stored (CRC-32 check failed)";

bool IsStop(const CZipException& e) {
    return e.m_iCause == CZipException::abortedAction || e.m_iCause == CZipException::abortedSafely;
}

// The extraction's helpers when the request names none: one fewer than the cores from three on.
// This thread names every file in turn and sets the pace, so it keeps a core of its own (200,000
// small files on 4 cores: 7.3-9.0 s with 3 helpers, 8.1-9.9 s with 4).
unsigned ExtractHelpers(unsigned requested) {
    if (requested != 0)
        return requested;
    const unsigned cores = platform::UsableCores();
    return cores > 2 ? cores - 1 : cores;
}

}  // namespace

// Whether to write the file: false for a file left as it is (unchanged with only-modified files,
// or one the user keeps). A file already there is replaced without a question unless the person
// asked to be asked.
bool CZkBkDiskReadThread::WantFile(const CBkFileEntry& entry, const std::string& path) {
    const bool ask = m_request.options.bAskOnHddSave && !m_overwrite.all;
    const bool onlyModified = m_request.options.bOnlyModified;
    if (!onlyModified && !ask)
        return true;  // whatever stands there is replaced: not looked at
    const platform::Result<platform::PathInfo> info = platform::QueryPath(path, platform::Links::NoFollow);
    if (!info)
        return true;
    if (onlyModified && info->kind == platform::PathInfo::Kind::File &&
        info->size == static_cast<uint64_t>(entry.Size) && info->mtimeSeconds == entry.Time.Seconds())
        return false;
    if (!ask)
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

// A file that could not be written: Yes goes on without it, anything else cancels the restore. A
// cause of the system's (`cause`, an errno value; 0 for none) that the person chose to go on past
// is not asked about again: a read-only disk or a folder without permission refuses file after
// file, and each later one is only named.
void CZkBkDiskReadThread::AskToGoOn(const std::string& relative, const std::string& path, const std::string& reason,
                                   bool newest, int cause) {
    if (cause != 0 && m_goneOnPast.contains(cause)) {
        FileFailed(path, reason);
        return;
    }
    Prompt prompt;
    prompt.text = common::FormatText(newest ? "No se puede extraer\n[%s]\nContinuar?" : "Can't extract file \n[%s]\nContinue?",
                                     relative.c_str());
    prompt.caption = "Error de restauración";
    prompt.buttons = Buttons::YesNoCancel;
    prompt.icon = Icon::Error;
    prompt.defaultAnswer = Answer::Yes;
    if (Ask(prompt) != Answer::Yes)
        ThrowCancelled();
    if (cause != 0)
        m_goneOnPast.insert(cause);
    FileFailed(path, reason);
}

// The disk the files go to is full: the person makes room and tries again, or the restore ends
// here with the reason, every file it did not reach named as not restored. Asked once for the file
// that met it, not for every file after it.
void CZkBkDiskReadThread::AskForSpace(const std::string& path, const std::string& reason, const RestoreRoot& root,
                                      std::span<const CBkFileEntry* const> notReached, const Extracting& extracting) {
    Prompt prompt;
    prompt.text = common::FormatText(
        "No hay espacio suficiente en el disco para restaurar\n[%s]\nLibere espacio y pulse Reintentar, o Cancelar para "
        "detener la restauración.",
        path.c_str());
    prompt.caption = "Restoration";
    prompt.buttons = Buttons::RetryCancel;
    prompt.icon = Icon::Warning;
    prompt.defaultAnswer = Answer::Cancel;
    if (Ask(prompt) == Answer::Retry)
        return;
    ThrowIfUserBreak();
    ReportNotReached(root, notReached, "la restauración se detuvo por falta de espacio", extracting);
    Fail(common::FormatText("Restauración detenida: no hay espacio suficiente para restaurar [%s]: %s", path.c_str(),
                            reason.c_str()));
}

// No descriptor could be had for the file at `path`, and the extraction held none of its own to give
// back (it waits for those it holds): the restore ends there with the reason, once, every file it
// did not reach named as not restored.
void CZkBkDiskReadThread::StopShortOfDescriptors(const std::string& path, const std::string& reason,
                                                 const RestoreRoot& root,
                                                 std::span<const CBkFileEntry* const> notReached,
                                                 const Extracting& extracting) {
    const std::string stopped = "la restauración se detuvo: " + common::SpanishSystemReason(EMFILE);
    ReportNotReached(root, notReached, stopped, extracting);
    Fail(common::FormatText("Restauración detenida en [%s]: %s", path.c_str(), reason.c_str()));
}

CZkBkDiskReadThread::ExtractHalt CZkBkDiskReadThread::HaltFor(const CZipException& failure) const {
    if (failure.m_iCause == CZipException::fileError && platform::IsOutOfSpace(failure.m_fileFailure))
        return ExtractHalt::NoSpace;
    if (failure.m_iCause == CZipException::fileError &&
        platform::IsWantOfDescriptors(failure.m_fileFailure.SystemCode()))
        return ExtractHalt::NoDescriptors;
    if (failure.m_iCause == CZipException::badPassword && !m_password.Proven())
        return ExtractHalt::Password;
    return ExtractHalt::None;
}

// Whether the password decrypts another of the files: with the traditional cipher a wrong
// password and damaged data look alike, and a password that fits the others means the data.
bool CZkBkDiskReadThread::PasswordFitsAnother(RestoreArchive& archive, const std::vector<ArchiveExtractItem>& items,
                                              size_t failed) {
    for (size_t i = failed + 1; i < items.size() && i <= failed + 3; ++i) {
        archive.IgnoreProgress();
        try {
            archive.Object().ArchiveTestEntry(items[i].index);
            archive.FollowProgress();
            return true;
        } catch (const CZipException& e) {
            archive.FollowProgress();
            if (e.m_iCause == CZipException::badPassword || IsStop(e) || e.m_iCause == CZipException::aborted)
                return false;
        }
    }
    return false;
}

void CZkBkDiskReadThread::ReportNotReached(const RestoreRoot& root, std::span<const CBkFileEntry* const> batchLeft,
                                           const std::string& reason, const Extracting& extracting) {
    const auto told = [&](const RestoreRoot& of, const CBkFileEntry& entry) {
        FileFailed(of.path + entry.Folder + entry.FileName, reason);
        FileDone(entry);
    };
    for (const CBkFileEntry* entry : batchLeft)
        told(root, *entry);
    if (batchLeft.empty())
        return;
    // After the batch: the rest of this folder in this archive, the folders after it, then every
    // older archive (they are read newest first, each folder in turn).
    const int archive = extracting.archiveNumber;
    const CBkFileEntry* last = batchLeft.back();
    bool after = false;
    bool laterFolder = false;
    for (const RestoreRoot& each : extracting.roots) {
        if (each.folder == root.folder)
            laterFolder = true;
        if (!engine::IsPlainAbsoluteFolder(each.path) || m_refusedRoots.contains(each.folder))
            continue;  // told already
        for (const CBkFileEntry& entry : each.folder->GetEntries()) {
            if (each.folder == root.folder && !after) {
                after = &entry == last;
                if (entry.ArchiveNumber < archive && entry.ArchiveNumber >= 1)
                    told(each, entry);
                continue;
            }
            const bool sameArchiveLater = entry.ArchiveNumber == archive && laterFolder;
            if (sameArchiveLater || (entry.ArchiveNumber < archive && entry.ArchiveNumber >= 1))
                told(each, entry);
        }
    }
}

void CZkBkDiskReadThread::FileDone(const CBkFileEntry& entry) {
    m_totalSink.AddBytesDone(static_cast<uint64_t>(entry.Size > 0 ? entry.Size : 0));
}

void CZkBkDiskReadThread::ExtractFolder(RestoreArchive& archive, const CBkProjectFileList& catalogue, const Roots& roots,
                                        const RestoreRoot& root, int archiveNumber) {
    const bool newest = archiveNumber == static_cast<int>(catalogue.Archives.size());
    const Extracting extracting{roots, archiveNumber};
    const CBkFileListFolder& folder = *root.folder;
    const std::string inArchive = folder.GetArchiveFolderName(archiveNumber) + "/";
    // The folders made for the files are their owners' from the start and get their exact modes
    // at the end of the restore (the newest archive's entries first); root gives each file its owner.
    // (the newest archive's were learnt before the root folder was made)
    if (!newest)
        m_folderModes.Learn(archive.Object(), folder, root.path, inArchive, false);
    archive.Object().ArchiveSetFolderMaker(
        [&modes = m_folderModes](const std::string& path) { return modes.Making(path); });
    archive.Object().ArchiveSetKeepOwners(true);
    archive.Object().ArchiveSetNamingBatches(m_naming);
    struct TakeMade {
        engine::RestoreFolderModes& modes;
        platform::ArchiveObject& archive;
        ~TakeMade() {
            modes.Made(archive.ArchiveTakeMadeFolders());
            archive.ArchiveSetNamingBatches(nullptr);
        }
    } takeMade{m_folderModes, archive.Object()};
    std::vector<ArchiveExtractItem> items;
    std::vector<const CBkFileEntry*> files;  // of items, in their order
    // The folder of the files last looked at, and whether it was missing then: a missing folder
    // holds none of them, so they are not looked for one by one (a fresh restore's every file).
    // Looked at again once anything may have made it: the batch's extraction, a question.
    std::string lookedAt;
    bool missing = false;
    const auto extract = [&] {
        ExtractFiles(archive, root, items, files, newest, extracting);
        items.clear();
        files.clear();
        lookedAt.clear();
    };
    for (const CBkFileEntry& entry : folder.GetEntries()) {
        if (entry.ArchiveNumber != archiveNumber)
            continue;
        ThrowIfUserBreak();
        const std::string relative = entry.Folder + entry.FileName;
        const std::string path = root.path + relative;
        if (lookedAt.empty() || lookedAt.size() != root.path.size() + entry.Folder.size() ||
            !lookedAt.ends_with(std::string_view(entry.Folder))) {
            lookedAt = root.path + entry.Folder;
            const platform::Result<platform::PathInfo> there = platform::QueryPath(lookedAt, platform::Links::NoFollow);
            missing = !there && there.GetError().SystemCode() == ENOENT;
        }
        if (!missing && !WantFile(entry, path)) {
            ++m_counts.unchanged;
            FileDone(entry);
            continue;
        }
        const int64_t index =
            archive.Object().ArchiveFindEntry(inArchive + relative, platform::ArchiveCaseMode::insensitive, false);
        if (index < 0) {
            AskToGoOn(relative, path, "no está en el archivo", newest);
            FileDone(entry);
            lookedAt.clear();
            continue;
        }
        items.push_back({static_cast<uint64_t>(index), relative});
        files.push_back(&entry);
        if (items.size() == kExtractBatch)
            extract();
    }
    extract();
    if (newest)
        MakeEmptyFolders(archive, root);
}

// The folders backed up without a file in them: the catalogue holds files only, the newest
// archive an entry of every folder the run walked.
void CZkBkDiskReadThread::MakeEmptyFolders(RestoreArchive& archive, const RestoreRoot& root) {
    const std::string into = root.path.size() > 1 ? root.path.substr(0, root.path.size() - 1) : root.path;
    for (const ArchiveExtractItem& folder : m_folderModes.EmptyFolders(*root.folder)) {
        ThrowIfUserBreak();
        try {
            archive.Object().ArchiveExtractEntry(folder.index, into, true, folder.name);
        } catch (const CZipException& e) {
            if (IsStop(e) || e.m_iCause == CZipException::aborted)
                ThrowCancelled();
            Log('W', common::FormatText("Carpeta vacía no restaurada [%s]: %s", (root.path + folder.name).c_str(),
                                        common::SpanishArchiveErrorText(e).c_str()));
        }
    }
}

void CZkBkDiskReadThread::ExtractFiles(RestoreArchive& archive, const RestoreRoot& root,
                                       const std::vector<ArchiveExtractItem>& items,
                                       const std::vector<const CBkFileEntry*>& files, bool newest,
                                       const Extracting& extracting) {
    // The files go below the root as the catalogue names them; the layer refuses a name that
    // would lead outside it, and writes each without a name (where the system cannot, under a
    // temporary one), which it gets once it is whole.
    const std::string into = root.path.size() > 1 ? root.path.substr(0, root.path.size() - 1) : root.path;
    // Why the extraction stopped before the file at `told` (HaltFor): each is settled here, and the
    // extraction goes on from that file or the next, or the restore ends there.
    size_t next = 0;
    while (next < items.size()) {
        ExtractHalt halt = ExtractHalt::None;
        std::string haltReason;
        size_t told = next;
        const auto outcome = [&](uint64_t, const CZipException* failure) {
            const CBkFileEntry& entry = *files[told];
            if (!failure) {
                ++told;
                ++m_counts.restored;
                m_counts.bytes += static_cast<uint64_t>(entry.Size);
                m_password.FileOpened();
                FileDone(entry);
                return true;
            }
            const std::string& relative = items[told].name;
            const std::string path = root.path + relative;
            if (failure->m_iCause == CZipException::aborted)
                ThrowCancelled();  // a volume refused
            if (const ExtractHalt on = HaltFor(*failure); on != ExtractHalt::None) {
                halt = on;
                haltReason = common::SpanishArchiveErrorText(*failure);
                return false;
            }
            ++told;
            if (failure->m_iCause == CZipException::unsafeName)
                FileFailed(path, "rechazado: el nombre sale de su carpeta raíz");
            else if (failure->m_iCause == CZipException::badPassword)
                AskToGoOn(relative, path, kDamagedText, newest);  // the password opened other files
            else
                AskToGoOn(relative, path, common::SpanishArchiveErrorText(*failure), newest,
                          failure->m_iCause == CZipException::fileError ? failure->m_fileFailure.SystemCode() : 0);
            FileDone(entry);
            return true;
        };
        try {
            if (next == 0) {
                archive.Object().ArchiveExtractEntries(items, into, ExtractHelpers(m_request.extractThreads), outcome);
            } else {
                const std::vector<ArchiveExtractItem> rest(items.begin() + static_cast<std::ptrdiff_t>(next), items.end());
                archive.Object().ArchiveExtractEntries(rest, into, ExtractHelpers(m_request.extractThreads), outcome);
            }
        } catch (const CZipException& e) {
            if (IsStop(e) || e.m_iCause == CZipException::aborted)
                ThrowCancelled();
            throw;
        }
        if (halt == ExtractHalt::None) {
            next = items.size();
            continue;
        }
        const std::string& relative = items[told].name;
        const std::string path = root.path + relative;
        if (halt == ExtractHalt::NoDescriptors)
            StopShortOfDescriptors(path, haltReason, root, std::span(files).subspan(told), extracting);
        if (halt == ExtractHalt::NoSpace) {
            AskForSpace(path, haltReason, root, std::span(files).subspan(told), extracting);
            next = told;  // again from that file
            continue;
        }
        if (PasswordFitsAnother(archive, items, told)) {
            m_password.Prove();
            AskToGoOn(relative, path, kDamagedText, newest);
            FileDone(*files[told]);
            next = told + 1;
            continue;
        }
        const engine::ArchivePassword::Turn turn = m_password.Next(Questions(), true);
        if (IsCancelRequested() || turn == engine::ArchivePassword::Turn::Cancel)
            ThrowCancelled();
        if (turn == engine::ArchivePassword::Turn::Try) {
            archive.Object().ArchiveSetPassword(m_password.Key());
            next = told;  // the same file with the new password
            continue;
        }
        AskToGoOn(relative, path, haltReason, newest);  // "Saltar"
        FileDone(*files[told]);
        next = told + 1;
    }
    TellNamingFailures();
}
