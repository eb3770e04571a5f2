/*
 * Extracts a single entry to disk as one body run by RunZipJob. The row is checked first, then a
 * password may be asked for, and only then is a folder made and the entry extracted into it. A
 * check that fails throws with its own job code and skips the later steps. The two outputs are
 * filled at different moments: folder once it exists, viewedFile only after the extracted file has
 * been found there.
 */
#include "engine/archives/ZipViewJob.h"

#include "common/FormatText.h"
#include "platform/core/FileSystem.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipExtractJob.h"
#include "engine/archives/ZipJobCallbacks.h"
#include "engine/archives/ZipWindowSinks.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace engine {

ZipJobResult RunViewJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipEntryAccess& access, uint32_t rowNumber,
                        std::string& folder) {
    const std::unique_ptr<ZipWindowSink> progress = MakeWindowSink(record);
    ZipJobVolumeCallback volumes(record, prompts);
    // Declared after the sink and the volume callback so that it is destroyed before them, while
    // both objects it was given still exist.
    const ZipCallbacksInstalled installed(record, progress.get(), &volumes);
    // The caller's string may still hold the folder of an earlier view; a job that ends before
    // making one returns it empty.
    folder.clear();
    ZipJobResult result = RunZipJob(record, prompts, kViewerCaption, [&](ZipJobResult& done) {
        record.board.Reset("Wait for closing external view", false);
        if (rowNumber >= record.rows.size()) throw CZkBkZipViewException("Empty file reference", true, kJobNotFound);
        // A reference into record.rows, used until the end of the body, so the rows must not
        // change meanwhile.
        const CZkBkZipFileRecord& row = record.rows[rowNumber];
        // a folder entry holds no file to show: its files are rows of their own
        if (row.IsFolder())
            throw CZkBkZipViewException(
                common::FormatText("[%s] es una carpeta: solo se pueden ver y abrir archivos.", row.name.c_str()), true,
                kJobError);
        if (!access.Prepare(row))
            throw CZkBkZipViewException(common::FormatText("Can't open archive [%s]", access.ArchivePath().c_str()), true,
                                        kJobNotFound);
        if (record.kind == ZipWindowKind::Viewer && row.IsEncrypted() && !record.HasPassword())
            AskFirstPassword(record, prompts);
        const std::string shownName = row.name;
        // Checked before the folder is made, so a refused name leaves nothing on disk.
        if (!IsSafeEntryName(row.name) || row.FileName().empty())
            throw CZkBkZipViewException(
                common::FormatText("Can't view file [%s].\nUnknown error...", shownName.c_str()), true, kJobError);

        const platform::Result<std::string> made = platform::MakeUniqueFolder(record.tempFolder, "view-");
        if (!made)
            throw CZkBkZipViewException(
                common::FormatText("Can't view file [%s].\nUnknown error...", shownName.c_str()), true, kJobError);
        folder = *made;

        std::string reason;
        // An entry that is not found and an extraction that returns false both throw the same
        // generic exception. Any outcome other than Passed, a skipped password included, leads to
        // the question below.
        const bool extracted = AttemptEntry(record, prompts, row.IsEncrypted(), [&] {
            const int64_t index = access.FindEntry(row);
            if (index < 0 || !record.archive.ArchiveExtractEntry(static_cast<uint64_t>(index), folder, false))
                throw platform::CZipException(platform::CZipException::generic, row.name);
        }, reason, record.kind == ZipWindowKind::Browser) == EntryAttempt::Passed;
        if (!extracted) {
            // Nothing was extracted now, so there is nothing to open, whatever the answer.
            const std::string text =
                common::FormatText("Can't extract file \n[%s]\n%s\nContinue?", shownName.c_str(), reason.c_str());
            if (!AskToContinue(prompts, kViewerCaption, text))
                throw CZkBkZipViewException::Cancelled();
            // Ends the body normally with viewedFile unset.
            return;
        }
        const std::string file = folder + "/" + std::string(row.FileName());
        const platform::Result<platform::PathInfo> info = platform::QueryPath(file, platform::Links::NoFollow);
        // With NoFollow a symbolic link is not taken for the file it points to, so only a regular
        // file is reported.
        if (info && info->kind == platform::PathInfo::Kind::File) done.viewedFile = file;
    });
    access.Finish();
    return result;
}

}  // namespace engine
