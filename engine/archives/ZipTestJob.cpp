#include "engine/archives/ZipTestJob.h"

#include "common/FormatText.h"
#include "engine/archives/CZkBkZipFileRecord.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipJobCallbacks.h"
#include "engine/archives/ZipWindowSinks.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace engine {

ZipJobResult RunTestJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipEntryAccess& access,
                        const std::vector<uint32_t>& order) {
    const std::unique_ptr<ZipWindowSink> progress = MakeWindowSink(record);
    ZipJobVolumeCallback volumes(record, prompts);
    const ZipCallbacksInstalled installed(record, progress.get(), &volumes);
    bool allPassed = true;
    uint64_t rowsDone = 0;
    uint64_t filesDone = 0;
    uint64_t filesTested = 0;
    std::vector<std::string> skipped;
    std::vector<std::string> volumeMissing;
    record.tally.Begin();
    ZipJobResult result = RunZipJob(record, prompts, kViewerCaption, [&](ZipJobResult&) {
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
            record.tally.Note(rowsDone, filesDone, filesTested, allPassed);
            ThrowIfCancelled(record);
            const CZkBkZipFileRecord& row = record.rows[order[n]];
            const uint64_t file = row.IsFolder() ? 0 : 1;
            progress->SetBand(static_cast<int>(n * 1000 / steps), static_cast<int>((n + 1) * 1000 / steps));
            bool asked = false;
            if (!access.PrepareOrAsk(row, prompts, &asked)) {
                if (asked) allPassed = false;
                ++rowsDone;
                filesDone += file;
                continue;
            }
            std::string reason;
            const EntryAttempt attempt = AttemptEntry(record, prompts, row.IsEncrypted(), [&] {
                const int64_t index = access.FindEntry(row);
                if (index < 0 || !record.archive.ArchiveTestEntry(static_cast<uint64_t>(index)))
                    throw platform::CZipException(platform::CZipException::generic, row.name);
            }, reason, false, true);
            // a file the person chose not to give the password for, or one in a volume not given,
            // is untested, not damaged
            if (attempt == EntryAttempt::PasswordSkipped)
                skipped.push_back(row.name);
            else if (attempt == EntryAttempt::VolumeMissing) {
                volumeMissing.push_back(row.name);
                volumes.LastAskedNotGiven();
            }
            else
                filesTested += file;
            if (attempt == EntryAttempt::Failed) {
                allPassed = false;
                const std::string text = common::FormatText("Bad CRC in file \n[%s]\nContinue?", row.name.c_str());
                if (!AskToContinue(prompts, kViewerCaption, text))
                    throw CZkBkZipViewException::Cancelled();
            }
            ++rowsDone;
            filesDone += file;
        }
        record.board.SetOverall(1000);
    });
    access.Finish();
    result.allPassed = allPassed;
    result.rowsDone = rowsDone;
    result.filesDone = filesDone;
    result.filesTested = filesTested;
    result.skipped = std::move(skipped);
    result.volumeMissing = std::move(volumeMissing);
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
    std::string text;
    if (result.code == kJobCancelled)
        text = common::FormatText("Test cancelado: %llu de %llu archivo(s) comprobado(s)%s.",
                                  static_cast<unsigned long long>(result.filesTested),
                                  static_cast<unsigned long long>(fileCount), result.allPassed ? "" : ", con errores");
    else if (result.code != kJobDone || result.filesDone < fileCount)
        text = common::FormatText("Test sin terminar: %llu de %llu archivo(s) comprobado(s)%s.",
                                  static_cast<unsigned long long>(result.filesDone),
                                  static_cast<unsigned long long>(fileCount), result.allPassed ? "" : ", con errores");
    else if (!result.allPassed)
        text = browser ? "Test de Archivo- Errors" : "Archive tested - Errors";
    else if (result.skipped.empty() && result.volumeMissing.empty())
        return browser ? "Test de Archivo- OK" : "Archive tested - OK";
    else if (result.filesTested == 0)
        text = "No se comprobó ningún archivo.";
    else
        text = "Sin errores en los archivos comprobados.";
    // Appended in two steps: `"\n" + UntestedText(...)` made GCC 12 at -O3 warn of overlapping copies
    // inside libstdc++ (-Wrestrict), a false positive that failed the Release build.
    if (!result.skipped.empty()) {
        text += '\n';
        text += UntestedText(result.skipped, "se saltó su contraseña");
    }
    if (!result.volumeMissing.empty()) {
        text += '\n';
        text += UntestedText(result.volumeMissing, "falta uno de sus volúmenes");
    }
    return text;
}

}  // namespace engine
