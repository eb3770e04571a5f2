#include "engine/archives/ZipTestJob.h"

#include "common/FormatText.h"
#include "engine/archives/CZkBkZipFileRecord.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipJobCallbacks.h"
#include "engine/archives/ZipWindowSinks.h"
#include "engine/archives/ZipWorkerRecord.h"
#include "platform/zip/ArchiveEntryInfo.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"

namespace engine {

namespace {

// Why a row's entry that failed its test is left untested rather than damaged: its method is one
// the archive layer does not read (its compression, else its encryption).
void NoteUnsupported(ZipWorkerRecord& record, ZipEntryAccess& access, const CZkBkZipFileRecord& row, ZipJobResult& result) {
    platform::ArchiveEntryInfo info;
    const int64_t index = access.FindEntry(row);
    const bool compression = index < 0 || !record.archive.ArchiveGetEntryInfo(info, static_cast<uint64_t>(index)) ||
                             !platform::ArchiveReadsCompression(info.m_method);
    (compression ? result.unsupportedMethod : result.unsupportedCipher).push_back(row.name);
}

// A row that failed its test in an archive whose file was written to or cut since the window opened
// it: the archive's directory no longer tells where its entries are, and no later row would read
// true. The test ends there, told once, instead of calling every row damaged.
void ThrowIfArchiveChanged(const ZipWorkerRecord& record) {
    if (record.archive.ArchiveChangedSinceOpen())
        throw CZkBkZipViewException("", false, kJobArchiveChanged);
}

// One test job's rows, one at a time, counted in the job's result `done`, which names those left
// untested too.
class RowTests {
public:
    RowTests(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipEntryAccess& access, ZipJobVolumeCallback& volumes,
             ZipJobResult& done)
        : m_record(record), m_prompts(prompts), m_access(access), m_volumes(volumes), m_done(done) {}

    void Test(const CZkBkZipFileRecord& row) {
        const uint64_t file = row.IsFolder() ? 0 : 1;
        bool asked = false;
        if (m_access.PrepareOrAsk(row, m_prompts, &asked))
            Attempt(row, file);
        else if (asked)
            m_done.allPassed = false;
        ++m_done.rowsDone;
        m_done.filesDone += file;
    }

private:
    void Attempt(const CZkBkZipFileRecord& row, uint64_t file) {
        std::string reason;
        const EntryAttempt attempt = AttemptEntry(m_record, m_prompts, row.IsEncrypted(), [&] {
            const int64_t index = m_access.FindEntry(row);
            if (index < 0 || !m_record.archive.ArchiveTestEntry(static_cast<uint64_t>(index)))
                throw platform::CZipException(platform::CZipException::generic, row.name);
        }, reason, false, true);
        // a file the person chose not to give the password for, one in a volume not given, or one
        // of a method not read, is untested, not damaged
        switch (attempt) {
        case EntryAttempt::PasswordSkipped: m_done.skipped.push_back(row.name); return;
        case EntryAttempt::VolumeMissing:
            m_done.volumeMissing.push_back(row.name);
            m_volumes.LastAskedNotGiven();
            return;
        case EntryAttempt::Unsupported: NoteUnsupported(m_record, m_access, row, m_done); return;
        case EntryAttempt::Passed: m_done.filesTested += file; return;
        case EntryAttempt::Failed: break;
        }
        ThrowIfArchiveChanged(m_record);
        m_done.filesTested += file;
        m_done.allPassed = false;
        const std::string text = common::FormatText("Bad CRC in file \n[%s]\nContinue?", row.name.c_str());
        if (!AskToContinue(m_prompts, kViewerCaption, text))
            throw CZkBkZipViewException::Cancelled();
    }

    ZipWorkerRecord& m_record;
    platform::ui::Prompter& m_prompts;
    ZipEntryAccess& m_access;
    ZipJobVolumeCallback& m_volumes;
    ZipJobResult& m_done;
};

}  // namespace

ZipJobResult RunTestJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipEntryAccess& access,
                        const std::vector<uint32_t>& order) {
    const std::unique_ptr<ZipWindowSink> progress = MakeWindowSink(record);
    ZipJobVolumeCallback volumes(record, prompts);
    const ZipCallbacksInstalled installed(record, progress.get(), &volumes);
    record.tally.Begin();
    ZipJobResult result = RunZipJob(record, prompts, kViewerCaption, [&](ZipJobResult& done) {
        RowTests rows(record, prompts, access, volumes, done);
        record.board.Reset("Test archivo", true);
        record.board.SetStatus("Start Test");

        bool encryptedAhead = record.kind == ZipWindowKind::Browser && record.passwordExpected;
        for (size_t i = 0; i < order.size() && !encryptedAhead; ++i) {
            ThrowIfCancelled(record);
            encryptedAhead = record.rows[order[i]].IsEncrypted();
        }
        if (!record.HasPassword() && encryptedAhead) AskFirstPassword(record, prompts);

        const size_t steps = order.size();
        for (size_t n = 0; n < steps; ++n) {
            // what is done so far, for a window that leaves the job in this row's read
            record.tally.Note(done.rowsDone, done.filesDone, done.filesTested, done.allPassed);
            ThrowIfCancelled(record);
            progress->SetBand(static_cast<int>(n * 1000 / steps), static_cast<int>((n + 1) * 1000 / steps));
            rows.Test(record.rows[order[n]]);
        }
        record.board.SetOverall(1000);
    });
    access.Finish();
    return result;
}

uint64_t FilesAmongRows(const std::vector<CZkBkZipFileRecord>& rows, const std::vector<uint32_t>& order) {
    uint64_t files = 0;
    for (const uint32_t row : order)
        if (row < rows.size() && !rows[row].IsFolder()) ++files;
    return files;
}

namespace {

// Files left untested and why: "N archivo(s) sin comprobar: <why>." and their names, the first
// kSkippedNamed of them.
std::string UntestedText(const std::vector<std::string>& skipped, const char* why) {
    constexpr size_t kSkippedNamed = 10;
    std::string text = common::FormatText("%llu archivo(s) sin comprobar: %s.",
                                          static_cast<unsigned long long>(skipped.size()), why);
    for (size_t i = 0; i < skipped.size() && i < kSkippedNamed; ++i) text += "\n[" + skipped[i] + "]";
    if (skipped.size() > kSkippedNamed)
        text += common::FormatText("\n... y %llu más", static_cast<unsigned long long>(skipped.size() - kSkippedNamed));
    return text;
}

}  // namespace

std::string TestEndText(const ZipJobResult& result, uint64_t fileCount, bool browser) {
    // an archive written to or cut under the window: what was tested before is no verdict on it
    std::string text = result.code != kJobArchiveChanged
                           ? std::string()
                           : "El archivo ZIP ha cambiado desde que se abrió (otro programa lo escribió o lo acortó): "
                             "vuelva a abrirlo para comprobarlo.\n";
    if (result.code == kJobCancelled)
        text += common::FormatText("Test cancelado: %llu de %llu archivo(s) comprobado(s)%s.",
                                   static_cast<unsigned long long>(result.filesTested),
                                   static_cast<unsigned long long>(fileCount), result.allPassed ? "" : ", con errores");
    else if (result.code != kJobDone || result.filesDone < fileCount)
        text += common::FormatText("Test sin terminar: %llu de %llu archivo(s) comprobado(s)%s.",
                                   static_cast<unsigned long long>(result.filesDone),
                                   static_cast<unsigned long long>(fileCount), result.allPassed ? "" : ", con errores");
    else if (!result.allPassed)
        text = browser ? "Test de Archivo- Errors" : "Archive tested - Errors";
    else if (!result.LeftUntested())
        return browser ? "Test de Archivo- OK" : "Archive tested - OK";
    else if (result.filesTested == 0)
        text = "No se comprobó ningún archivo.";
    else
        text = "Sin errores en los archivos comprobados.";
    const struct {
        const std::vector<std::string>& names;
        const char* why;
    } untested[] = {
        {result.skipped, "se saltó su contraseña"},
        {result.volumeMissing, "falta uno de sus volúmenes"},
        {result.unsupportedMethod, "método de compresión no admitido"},
        {result.unsupportedCipher, "método de cifrado no admitido"},
    };
    for (const auto& group : untested) {
        if (group.names.empty()) continue;
        // Appended in two steps: `"\n" + UntestedText(...)` made GCC 12 at -O3 warn of overlapping copies
        // inside libstdc++ (-Wrestrict), a false positive that failed the Release build.
        text += '\n';
        text += UntestedText(group.names, group.why);
    }
    return text;
}

}  // namespace engine
