/*
 * Tests the chosen rows of an archive window and words the outcome. RunTestJob installs the
 * progress and volume callbacks, then gives RunZipJob a lambda that walks `order`: prepare the
 * row, find its entry, test it, and ask whether to go on after a failure. The pass flag and the
 * row count live outside the lambda and are copied into the result once the job has returned.
 * TestEndText turns that result into the closing message.
 */
#include "restore/zipwork/ZipTestJob.h"

#include "common/FormatText.h"
#include "restore/zipwork/ZipEntryAccess.h"
#include "restore/zipwork/ZipJobCallbacks.h"
#include "restore/zipwork/ZipWindowSinks.h"
#include "restore/zipwork/ZipWorkerRecord.h"

namespace restore {

ZipJobResult RunTestJob(ZipWorkerRecord& record, ZipJobPrompts& prompts, ZipEntryAccess& access,
                        const std::vector<uint32_t>& order) {
    const std::unique_ptr<ZipWindowSink> progress = MakeWindowSink(record);
    ZipJobVolumeCallback volumes(record, prompts);
    // Declared last of the three, so it is destroyed before the two objects whose pointers it was
    // given.
    const ZipCallbacksInstalled installed(record, progress.get(), &volumes);
    bool allPassed = true;
    uint64_t rowsDone = 0;
    ZipJobResult result = RunZipJob(record, prompts, kViewerCaption, [&](ZipJobResult&) {
        record.board.Reset("Test archivo", true);
        record.board.SetStatus("Start Test");

        // A browser window that expects a password skips the scan; otherwise the scan stops at the
        // first encrypted row.
        bool encryptedAhead = record.kind == ZipWindowKind::Browser && record.passwordExpected;
        for (size_t i = 0; i < order.size() && !encryptedAhead; ++i) {
            ThrowIfCancelled(record);
            encryptedAhead = record.rows[order[i]].IsEncrypted();
        }
        if (record.password.empty() && encryptedAhead) AskFirstPassword(record, prompts);

        const size_t steps = order.size();
        for (size_t n = 0; n < steps; ++n) {
            ThrowIfCancelled(record);
            const CZkBkZipFileRecord& row = record.rows[order[n]];
            // Each row gets an equal share of 0 to 1000: with 3 rows the bands are 0-333, 333-666
            // and 666-1000. With no rows the loop never divides by zero.
            progress->SetBand(static_cast<int>(n * 1000 / steps), static_cast<int>((n + 1) * 1000 / steps));
            bool asked = false;
            if (!access.PrepareOrAsk(row, prompts, &asked)) {
                // A row that could not be prepared still counts as handled, but spoils the overall
                // pass only when `asked` came back true.
                if (asked) allPassed = false;
                ++rowsDone;
                continue;
            }
            std::string reason;
            const bool passed = AttemptEntry(record, prompts, row.IsEncrypted(), [&] {
                const int64_t index = access.FindEntry(row);
                if (index < 0 || !record.archive.ArchiveTestEntry(static_cast<uint64_t>(index)))
                    throw platform::CZipException(platform::CZipException::generic, row.name);
            }, reason);
            if (!passed) {
                allPassed = false;
                const std::string text = common::FormatText("Bad CRC in file \n[%s]\nContinue?", row.name.c_str());
                // The throw comes before the row is counted, so stopping at the third row leaves
                // rowsDone at 2.
                if (prompts.AskYesNoCancel(kViewerCaption, text) != ZipAnswer::Yes)
                    throw CZkBkZipViewException::Cancelled();
            }
            ++rowsDone;
        }
        record.board.SetOverall(1000);
    });
    access.Finish();
    result.allPassed = allPassed;
    result.rowsDone = rowsDone;
    return result;
}

std::string TestEndText(const ZipJobResult& result, uint64_t rowCount, bool browser) {
    if (result.code == kJobCancelled) return {};
    // A job that ended normally but handled fewer rows than `rowCount` is also reported as
    // unfinished.
    if (result.code != kJobDone || result.rowsDone < rowCount)
        return common::FormatText("Archive test not finished: %llu of %llu files tested%s",
                                  static_cast<unsigned long long>(result.rowsDone),
                                  static_cast<unsigned long long>(rowCount), result.allPassed ? "" : ", with errors");
    if (result.allPassed) return browser ? "Test de Archivo- OK" : "Archive tested - OK";
    return browser ? "Test de Archivo- Errors" : "Archive tested - Errors";
}

}  // namespace restore
