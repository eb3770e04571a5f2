/*
 * Opens a project's archive for the browser: the catalogue stored in it is read, turned into rows,
 * and the rows are completed with figures from the archives of the chain. The steps run in order
 * inside RunZipJob and hand their data on through the worker record: LoadCatalogue fills the
 * catalogue, MakeRows makes rows of it, and ReadSizes needs both. ReadSizes also moves the
 * record's one archive object from the newest archive to older ones. A failure leaves the steps as
 * a CZkBkZipViewException, and RunBrowserOpenJob then empties whatever was half filled.
 */
#include "engine/archives/ZipBrowserOpenJob.h"

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "engine/archives/ArchiveCatalogue.h"
#include "platform/core/FileSystem.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/ProjectFileNames.h"
#include "engine/archives/CZkBkZipBrowserListSink.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipJobCallbacks.h"
#include "engine/archives/ZipOpenJob.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace engine {
namespace {

// Reads the catalogue out of the open archive through a private folder of its own. Archives written
// with a password keep their catalogue encrypted (older ones stored it plain): the password is
// asked when it is needed, and again after a wrong one.
void LoadCatalogue(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipJobResult& result) {
    using engine::OwnEntryRead;
    CZkBkZipBrowserListSink sink(record, "Load file list - Prj");
    engine::ArchiveCatalogue read;
    try {
        read = engine::ReadArchiveCatalogue(record.archive, record.tempFolder, record.password, prompts, &sink,
                                            [&record] { return record.IsCancelled(); });
    } catch (const platform::CZipException&) {
        // The two causes cannot be told apart here, so both become Failed and the cancel test
        // below sorts them out.
        read.read = OwnEntryRead::Failed;  // a volume refused, or a stop
    }
    if (read.noFolder)
        throw CZkBkZipViewException("Archive read - can't get temporary name for files list", true, kJobError);
    // Tested before the outcome is looked at: a stop may have come out as Failed, and the person
    // would then be told that the list could not be extracted.
    ThrowIfCancelled(record);
    if (read.read == OwnEntryRead::Cancelled) throw CZkBkZipViewException::Cancelled();
    if (read.read == OwnEntryRead::Skipped)
        throw CZkBkZipViewException(
            common::FormatText("Contraseña incorrecta: la lista de archivos no se puede leer sin la correcta\n[%s]",
                               record.ArchivePath().c_str()),
            true, kJobNoList);
    // The archive is named: the temporary file is gone by the time the person reads this.
    if (read.read == OwnEntryRead::Missing) {
        // An archive of no project: the viewer shows it, and is offered.
        result.error = common::FormatText("Can't extract file list \n[%s]\n%s", record.ArchivePath().c_str(),
                                          kNoFileListText);
        // The question is put here, so the exception is thrown unshown. RunZipJob then leaves
        // result.error as set above and shows no second message.
        result.openInViewer = prompts.AskOffer({kBrowserCaption, result.error, "Abrir en el visor"});
        throw CZkBkZipViewException(result.error, false, kJobNoList);
    }
    if (read.read != OwnEntryRead::Extracted)
        throw CZkBkZipViewException(common::FormatText("Can't extract file list \n[%s]", record.ArchivePath().c_str()),
                                    true, kJobNoList);

    // Moved into the record before `loaded` is looked at: a damaged catalogue still gives the rows
    // that could be read, and the job goes on after the message.
    record.catalogue = std::move(read.catalogue);
    if (!read.loaded) {
        ThrowIfCancelled(record);
        ShowJobError(prompts, kBrowserCaption,
                     common::FormatText("La lista de archivos de [%s] está dañada: solo se muestra lo que se pudo leer.\n%s",
                                        record.archiveName.c_str(),
                                        common::SpanishErrorText(record.catalogue->GetError()).c_str()));
    }
}

// Makes one row for each catalogue entry and adds up the sizes. Compressed sizes and flags are
// left to ReadSizes.
void MakeRows(ZipWorkerRecord& record) {
    const CBkProjectFileList& catalogue = *record.catalogue;
    // Archives are numbered from 1 in list order, so the count is also the newest one's number: of
    // three archives, number 3 is the newest.
    const int newest = static_cast<int>(catalogue.Archives.size());
    size_t count = 0;
    for (const auto& folder : catalogue.Folders) count += folder->GetEntries().size();
    record.rows.reserve(count);
    uint32_t order = 0;
    for (const auto& folder : catalogue.Folders) {
        for (const CBkFileEntry& entry : folder->GetEntries()) {
            ThrowIfCancelled(record);
            CZkBkZipFileRecord& row = record.rows.emplace_back();
            // This must be the entry's name inside its archive, because ReadSizes and
            // ZipChainAccess find the entry by it and have no stored index to go by.
            row.SetName(folder->GetArchiveFolderName(entry.ArchiveNumber) + "/" + entry.Folder + entry.FileName);
            row.size = static_cast<uint64_t>(entry.Size);
            row.modified = entry.Time.Seconds();
            row.attributes = entry.Attributes;
            row.crc = entry.Crc;
            // Here the index is the row's place in catalogue order, not the entry's index in an
            // archive.
            row.index = order++;
            // Zero and negative numbers become 0, which ReadSizes takes as no archive of the
            // chain. Cast as it is, -1 would become 65535.
            row.archive = static_cast<uint16_t>(entry.ArchiveNumber > 0 ? entry.ArchiveNumber : 0);
            row.where = entry.ArchiveNumber == newest ? ZipRowArchive::Current : ZipRowArchive::Older;
            record.totalSize += row.size;
        }
    }
}

// Reads each row's compressed size and flags from its archive, newest first (it is open already);
// the rows of an archive that cannot be found or opened are marked missing.
void ReadSizes(ZipWorkerRecord& record) {
    const int newest = static_cast<int>(record.catalogue->Archives.size());
    // One slot more than there are archives, so that a number serves as its own index: three
    // archives give slots 0 to 3, and slot 0 stays empty.
    std::vector<std::vector<uint32_t>> byArchive(static_cast<size_t>(newest) + 1);
    for (uint32_t i = 0; i < record.rows.size(); ++i) {
        const int number = record.rows[i].archive;
        if (number >= 1 && number <= newest) byArchive[static_cast<size_t>(number)].push_back(i);
        else record.rows[i].where = ZipRowArchive::OlderMissing;
    }
    platform::ArchiveEntryInfo info;
    // Rows are grouped by archive, so an older archive is opened at most once. Going down from the
    // newest, its rows are read before the archive object is closed and used for another.
    for (int number = newest; number >= 1; --number) {
        ThrowIfCancelled(record);
        std::vector<uint32_t>& rows = byArchive[static_cast<size_t>(number)];
        if (rows.empty()) continue;
        bool opened = number == newest;
        if (!opened) {
            const std::string path = GetArchivePath(record, number);
            try {
                record.archive.ArchiveClose();
                opened = !path.empty() && record.archive.ArchiveOpen(path, platform::ArchiveOpenMode::readOnly);
            } catch (const platform::CZipException&) {
                // A failed open costs this archive's rows their figures and nothing more; the loop
                // goes on to the next older one.
                opened = false;
            }
        }
        for (const uint32_t i : rows) {
            CZkBkZipFileRecord& row = record.rows[i];
            if (!opened) {
                row.where = ZipRowArchive::OlderMissing;
                continue;
            }
            // An entry that is not found and a lookup that throws both leave -1. Such a row stays
            // in the list without figures and is not marked missing.
            int64_t index = -1;
            try {
                index = record.archive.ArchiveFindEntry(row.name);
            } catch (const platform::CZipException&) {
            }
            if (index >= 0 && record.archive.ArchiveGetEntryInfo(info, static_cast<uint64_t>(index))) {
                row.compressed = info.m_uComprSize;
                row.flags = info.m_uFlag;
                record.totalCompressed += row.compressed;
            }
        }
    }
}

}  // namespace

ZipJobResult RunBrowserOpenJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, const std::string& path) {
    ZipJobVolumeCallback volumes(record, prompts);
    // Declared after `volumes`, so it is destroyed first and the callback object outlives its
    // installation. Both also last through the closing of the archive below.
    const ZipCallbacksInstalled installed(record, nullptr, &volumes);
    ZipJobResult result = RunZipJob(record, prompts, kBrowserCaption, [&](ZipJobResult& opened) {
        OpenArchiveFile(record, path);
        // The password goes before LoadCatalogue, which may ask for one, so that one held for an
        // earlier archive is not tried on this one.
        record.ClearPassword();
        record.catalogue.reset();
        record.group.reset();
        LoadCatalogue(record, prompts, opened);
        record.passwordExpected = record.catalogue->PwdExists != 0;
        record.projectName = projects::ArchiveDisplayName(record.archiveName);
        record.backupKind = record.catalogue->Archives.size() > 1 ? 1 : 0;
        record.board.SetTitle("Load file list - view");
        MakeRows(record);
        if (record.archiveIndex) {
            // The group is looked up before ReadSizes because GetArchivePath falls back on it for
            // archives that are not beside the opened one.
            record.archiveIndex->Refresh(0, false);
            record.group = record.archiveIndex->GetProject(record.projectName, false);
        }
        record.board.SetTitle("Load file list - size");
        ReadSizes(record);
        // Made once the rows are complete.
        record.sortKeys = MakeSortKeys(record.rows);
        record.board.SetTitle("Archivo Abierto");
    });
    // This stands outside RunZipJob, where an exception would go straight to the caller. A failed
    // close is passed over and the job's result stands.
    try {
        record.archive.ArchiveClose();
    } catch (const platform::CZipException&) {
    }
    // The job may have stopped with part of the rows made. Rows, sort keys, catalogue and totals
    // are emptied together, so that no key refers to a row that is gone.
    if (result.code != kJobDone) {
        record.loaded = false;
        record.rows.clear();
        record.sortKeys = {};
        record.catalogue.reset();
        record.totalSize = 0;
        record.totalCompressed = 0;
    }
    return result;
}

}  // namespace engine
