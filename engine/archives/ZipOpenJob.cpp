/*
 * Opens an archive for a window and fills the record's rows, totals and sort keys from its
 * entries. RunViewerOpenJob installs the volume callback and runs its body under RunZipJob, which
 * turns exceptions into the result; the body calls OpenArchiveFile first, which resets the record,
 * and then reads the entries. Any result but kJobDone closes the archive and drops the partial
 * list.
 */
#include "engine/archives/ZipOpenJob.h"

#include "common/FormatText.h"
#include "platform/core/FileSystem.h"
#include "engine/archives/ZipJobCallbacks.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace engine {

// The folder keeps its closing slash: "/a/b.zip" gives "/a/" and "b.zip", while a path without a
// slash gives an empty folder. The old list is cleared before the file is looked for, so a failed
// open leaves no rows of the previous archive.
void OpenArchiveFile(ZipWorkerRecord& record, const std::string& path) {
    const size_t slash = path.find_last_of('/');
    record.archiveFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    record.archiveName = slash == std::string::npos ? path : path.substr(slash + 1);
    record.board.Reset("Start opening archive", false);
    record.loaded = false;
    record.totalSize = 0;
    record.totalCompressed = 0;
    record.rows.clear();
    record.sortKeys = {};
    record.board.SetTitle("Check archive presence");

    const platform::Result<platform::PathInfo> info = platform::QueryPath(path);
    if (!info || info->kind != platform::PathInfo::Kind::File)
        throw CZkBkZipViewException(
            common::FormatText("Archive load - file not found [%s]", record.archiveName.c_str()), true, kJobNotFound);
    record.archiveTime = info->mtimeSeconds;

    bool opened = false;
    try {
        record.archive.ArchiveClose();
        opened = record.archive.ArchiveOpen(path, platform::ArchiveOpenMode::readOnly);
    } catch (const platform::CZipException& e) {
        // the person cancelled the question for a volume the directory lies in: a sound archive
        if (e.m_iCause == platform::CZipException::aborted)
            throw CZkBkZipViewException(
                common::FormatText("No se abrió el archivo [%s]: falta uno de sus volúmenes.",
                                   record.archiveName.c_str()),
                true, kJobCancelled);
        // Any other cause ends as a false return does, in the bad format message below.
        opened = false;
    }
    if (!opened)
        throw CZkBkZipViewException(
            common::FormatText("Archive open - bad file format [%s]", record.archiveName.c_str()), true, kJobNotFound);
    record.loaded = true;
    record.board.SetTitle("Loading archive info");
    // A stop here throws with `loaded` already true and the archive open; RunViewerOpenJob undoes
    // both.
    ThrowIfCancelled(record);
}

ZipJobResult RunViewerOpenJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, const std::string& path) {
    ZipJobVolumeCallback volumes(record, prompts);
    // Declared after `volumes`, so it is destroyed first and the archive lets go of the callback
    // while that still exists.
    const ZipCallbacksInstalled installed(record, nullptr, &volumes);
    ZipJobResult result = RunZipJob(record, prompts, kViewerCaption, [&](ZipJobResult&) {
        OpenArchiveFile(record, path);
        const uint64_t count = record.archive.ArchiveGetEntryCount();
        record.ClearPassword();
        record.passwordExpected = false;
        record.rows.reserve(count);
        ZipThrottle shown(250);
        platform::ArchiveEntryInfo info;
        for (uint64_t i = 0; i < count; ++i) {
            ThrowIfCancelled(record);
            if (!record.archive.ArchiveGetEntryInfo(info, i)) continue;
            // In thousandths: entry 50 of 200 gives 250. The loop does not run for a count of 0,
            // so the division is sound.
            if (shown.Due()) record.board.SetItem(static_cast<int>(i * 1000 / count));
            CZkBkZipFileRecord& row = record.rows.emplace_back();
            row.SetName(std::move(info.m_name));
            row.size = info.m_uUncomprSize;
            row.compressed = info.m_uComprSize;
            row.modified = info.m_tModificationTime;
            row.attributes = info.m_uAttributes;
            row.flags = info.m_uFlag;
            row.crc = info.m_uCrc32;
            // An entry whose info cannot be read gets no row, so a row's position can fall behind:
            // with entry 1 skipped, entry 2 is rows[1] but keeps index 2.
            row.index = static_cast<uint32_t>(i);
            if (info.m_encryptionMethod != platform::ArchiveEncryption::none || row.IsEncrypted())
                record.passwordExpected = true;
            record.totalSize += row.size;
            record.totalCompressed += row.compressed;
        }
        record.rows.shrink_to_fit();
        // Made once the rows are final, since the keys are held by row position.
        record.sortKeys = MakeSortKeys(record.rows);
        record.board.SetItem(1000);
        record.board.SetTitle("Archive is opened");
    });
    if (result.code != kJobDone) {
        // A failing close is swallowed so that the job's own result is still returned.
        try {
            record.archive.ArchiveClose();
        } catch (const platform::CZipException&) {
        }
        record.loaded = false;
        record.rows.clear();
        record.sortKeys = {};
        record.totalSize = 0;
        record.totalCompressed = 0;
    }
    return result;
}

}  // namespace engine
