/*
 * Writes the chosen rows to disk one after another and gathers the outcome in the job's result.
 * For each row the access object makes the right archive the open one, the name is checked,
 * OverwriteDecision settles whether an existing file may be replaced, and AttemptEntry extracts it
 * with the password questions. A row that fails leads to a question whether to go on; a refusal is
 * thrown as a cancel, which RunZipJob turns into the result. The written files are flushed to disk
 * before the job counts as done.
 */
#include "engine/archives/ZipExtractJob.h"

#include <stdexcept>

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "platform/core/FileSystem.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipJobCallbacks.h"
#include "engine/archives/ZipWindowSinks.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace engine {
namespace {

// The overwrite rules of one job: the answer given with "Aplicar a Todos" lasts for the job.
class OverwriteDecision {
public:
    OverwriteDecision(const ZipExtractOptions& options, platform::ui::Prompter& prompts) : m_options(options), m_prompts(prompts) {}

    // True when the row is to be written over whatever is at `target`.
    bool ShouldExtract(const std::string& target, int64_t archivedTime) {
        // Links are not followed, so a link at the target is itself what exists there.
        const platform::Result<platform::PathInfo> existing = platform::QueryPath(target, platform::Links::NoFollow);
        if (!existing) return true;
        // Comes before the overwrite option, which therefore cannot bring an older file back.
        // Equal times count as not newer: with 100 on disk, an archived 100 is passed over and 101
        // goes on to the rules below.
        if (m_options.extractNew && archivedTime <= existing->mtimeSeconds) return false;
        if (m_options.overwrite) return true;
        // A remembered No passes over later files just as silently as a remembered Yes replaces
        // them.
        if (m_applyToAll) return m_yes;
        platform::ui::OverwriteQuestion question;
        question.caption = "Extract files";
        question.path = target;
        question.newTime = archivedTime;
        question.existingTime = existing->mtimeSeconds;
        const platform::ui::OverwriteReply answer = m_prompts.AskOverwrite(question);
        if (answer.choice == platform::ui::OverwriteChoice::Cancel) throw CZkBkZipViewException::Cancelled();
        m_applyToAll = answer.applyToAll;
        m_yes = answer.choice == platform::ui::OverwriteChoice::Yes;
        return m_yes;
    }

private:
    // Both are references, so the options and the prompter must outlive the decision.
    const ZipExtractOptions& m_options;
    platform::ui::Prompter& m_prompts;
    bool m_applyToAll = false;
    bool m_yes = true;
};

}  // namespace

bool IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    // Whole parts are compared: "a/../b" is refused, while "a/..b" passes. A name ending in '/'
    // leaves `start` at its length; the last part is then empty and the loop ends.
    while (start <= name.size()) {
        const size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

ZipJobResult RunExtractJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipEntryAccess& access,
                           const ZipExtractOptions& options, const std::vector<uint32_t>& order) {
    const std::unique_ptr<ZipWindowSink> progress = MakeWindowSink(record);
    ZipJobVolumeCallback volumes(record, prompts);
    const ZipCallbacksInstalled installed(record, progress.get(), &volumes);
    ZipJobResult result = RunZipJob(record, prompts, kViewerCaption, [&](ZipJobResult& done) {
        record.board.Reset("Extract files", true);
        record.board.SetStatus("Extract files from archive");

        // The password is asked once, before the first file is written. In the browser an archive
        // known to need one is enough; otherwise the first encrypted row among those chosen
        // decides.
        bool encryptedAhead = record.kind == ZipWindowKind::Browser && record.passwordExpected;
        for (size_t i = 0; i < order.size() && !encryptedAhead; ++i) encryptedAhead = record.rows[order[i]].IsEncrypted();
        if (!record.HasPassword() && encryptedAhead) AskFirstPassword(record, prompts);

        OverwriteDecision overwrite(options, prompts);
        const size_t steps = order.size();
        for (size_t i = 0; i < steps; ++i) {
            ThrowIfCancelled(record);
            const CZkBkZipFileRecord& row = record.rows[order[i]];
            // The row's share of a scale of 1000: with four rows, the second (i = 1) runs from 250
            // to 500. The loop body is not entered with no rows, so there is no division by zero.
            progress->SetBand(static_cast<int>(i * 1000 / steps), static_cast<int>((i + 1) * 1000 / steps));
            if (progress->RowPositionDue()) record.board.SetItem(static_cast<int>(i * 1000 / steps));
            if (!access.PrepareOrAsk(row, prompts)) continue;

            // Without its folders a folder entry has nothing to make; with them it is made (or
            // found made) without a question. Either way it is no file and is not counted.
            const bool folder = row.IsFolder();
            if (folder && !options.folders) continue;

            bool written = false;
            // The reason starts as the unsafe name's, so a refused name goes straight to the
            // question below. AttemptEntry replaces it when an attempt fails.
            std::string reason = common::SpanishArchiveErrorText(platform::CZipException::unsafeName);
            if (IsSafeEntryName(row.name)) {
                // This path serves the overwrite test alone; the extraction gets the folder and
                // the options. The name is appended directly, so options.path must end with its
                // separator.
                const std::string target =
                    options.path + (options.folders ? row.name : std::string(row.FileName()));
                if (!folder && !overwrite.ShouldExtract(target, row.modified)) continue;
                const EntryAttempt attempt = AttemptEntry(record, prompts, row.IsEncrypted(), [&] {
                    // Looked up inside the attempt, so that a missing entry is reported like any
                    // other failure, with its reason.
                    const int64_t index = access.FindEntry(row);
                    if (index < 0)
                        throw std::runtime_error(common::FormatText("El archivo [%s] no contiene ninguna entrada con este nombre.",
                                                                    access.ArchiveName().c_str()));
                    if (!record.archive.ArchiveExtractEntry(static_cast<uint64_t>(index), options.path,
                                                            options.folders))
                        throw platform::CZipException(platform::CZipException::generic, row.name);
                }, reason, record.kind == ZipWindowKind::Browser);
                if (attempt == EntryAttempt::VolumeMissing) volumes.LastAskedNotGiven();
                // Every outcome but Passed, a skipped password included, goes on to the question
                // whether to continue.
                written = attempt == EntryAttempt::Passed;
            }
            if (written) {
                if (!folder) ++done.extracted;
                continue;
            }
            const std::string text =
                common::FormatText("Can't extract file \n[%s]\n%s\nContinue?", row.name.c_str(), reason.c_str());
            if (!AskToContinue(prompts, progress->Caption(), text))
                throw CZkBkZipViewException::Cancelled();
        }
        // on the disk, not only in the system's cache, before the job says it is done: on every
        // file system written to (a disk mounted inside the target, a FUSE mirror)
        if (done.extracted > 0) {
            // A failed flush ends the job with an error although the files were written and stay
            // counted in `extracted`.
            const platform::Status flushed = record.archive.ArchiveFlushExtracted();
            if (!flushed)
                throw CZkBkZipViewException(common::FormatText("Los archivos extraídos no se pudieron escribir en el disco: %s",
                                                               common::SpanishErrorText(flushed.GetError()).c_str()),
                                            true, kJobError);
        }
        record.board.SetOverall(1000);
        record.board.SetStatus("Files extracted");
    });
    // Runs after a failure or a cancel too, since RunZipJob has turned the body's exceptions into
    // a result by then.
    access.Finish();
    return result;
}

}  // namespace engine
