/*
 * Gives the archive jobs their common frame and their way of trying an entry under a password.
 * RunZipJob checks the program's folders, runs the job's body and turns whatever it throws into a
 * code and a message. Inside a body, ThrowIfCancelled and the password questions leave by an
 * unshown exception, so a stop unwinds to that frame from any depth. AttemptEntry handles a single
 * entry and returns its outcome, so that the job can go on to the next.
 */
#include "engine/archives/ZipJob.h"

#include <exception>
#include <new>

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "platform/zip/CZipException.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "engine/archives/ZipWorkerRecord.h"
#include "engine/worker/OwnFoldersCheck.h"

namespace engine {

namespace {

// A failure the job did not foresee, with its reason, for the person.
void Unexpected(ZipJobResult& result, int code, const std::string& reason) {
    result.code = code;
    result.error = common::FormatText("La tarea terminó por un error inesperado:\n%s", reason.c_str());
}

}  // namespace

ZipJobResult RunZipJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, const std::string& caption,
                       const std::function<void(ZipJobResult&)>& body) {
    // "Skip the rest" holds for one job; the next one asks again.
    record.skipPasswordRest = false;
    ZipJobResult result;
    // Starts as true so that the two unexpected endings are shown. A finished body or an unshown
    // exception turns it off.
    bool show = true;
    try {
        // The program's own folders were checked at its start; one replaced since by a link or by
        // another user's folder ends the job before it reads or writes anything.
        const std::string refusal = OwnFoldersRefusal(
            "No se hace la tarea", {record.archiveIndex ? record.archiveIndex->GetFolder() : std::string()});
        if (!refusal.empty()) throw CZkBkZipViewException(refusal, true, kJobError);
        body(result);
        show = false;
    } catch (const CZkBkZipViewException& failure) {
        // An exception must not come out as success: callers such as RunBrowserOpenJob clear up
        // only when the code is not kJobDone.
        result.code = failure.m_code == kJobDone ? kJobError : failure.m_code;
        show = failure.m_show;
        if (show) result.error = failure.m_message;
    } catch (const std::bad_alloc&) {
        Unexpected(result, kJobNoMemory, common::UnexpectedEndReason(std::current_exception()));
    } catch (...) {
        Unexpected(result, kJobFailed, common::UnexpectedEndReason(std::current_exception()));
    }
    // Shown after the body has been unwound, so its locals are already gone while the person reads
    // the message.
    if (show) ShowJobError(prompts, caption, result.error);
    return result;
}

void ThrowIfCancelled(const ZipWorkerRecord& record) {
    if (record.IsCancelled()) throw CZkBkZipViewException::Cancelled();
}

void AskFirstPassword(ZipWorkerRecord& record, platform::ui::Prompter& prompts) {
    if (record.password.Next(prompts, false) != engine::ArchivePassword::Turn::Try)
        throw CZkBkZipViewException::Cancelled();
    record.archive.ArchiveSetPassword(record.password.Key());
}

// Repeats the attempt until it passes, fails for a reason no password cures, or the person gives
// up. A wrong password followed by the right one means two calls of `attempt`, which must
// therefore be able to start over.
EntryAttempt AttemptEntry(ZipWorkerRecord& record, platform::ui::Prompter& prompts, bool encrypted, const std::function<void()>& attempt,
                          std::string& reason, bool firstAskWithoutPassword, bool offerSkipRest) {
    // Taken once for the whole loop, so the entry's archive must already be open. An empty path
    // means that no password can be recorded as proven.
    const std::string archivePath = record.archive.ArchiveGetPath();
    for (;;) {
        bool wrongPassword = false;
        int dataCause = 0;  // the data failed after the weak password check
        try {
            attempt();
            // an encrypted entry read whole: the password is right in this archive
            if (encrypted && record.HasPassword() && !archivePath.empty()) record.password.ProveIn(archivePath);
            return EntryAttempt::Passed;
        } catch (const platform::CZipException& e) {
            wrongPassword = e.m_iCause == platform::CZipException::badPassword;
            dataCause = e.m_dataCause;
            reason = common::SpanishArchiveErrorText(e);
            // An abort comes from a stop or from a volume that was not given. The cancel test
            // tells which, and what remains is the volume.
            if (e.m_iCause == platform::CZipException::aborted) {
                reason = common::SpanishArchiveErrorText(e.m_iCause);
                ThrowIfCancelled(record);
                return EntryAttempt::VolumeMissing;
            }
            if (e.m_iCause == platform::CZipException::unsupported) {
                ThrowIfCancelled(record);
                return EntryAttempt::Unsupported;
            }
        } catch (const std::bad_alloc&) {
            // bad_alloc is a std::exception too. Without this clause the next one would make it an
            // ordinary failure of the entry, and the job would not end with kJobNoMemory.
            throw;
        } catch (const std::exception& e) {
            reason = e.what();
        }
        ThrowIfCancelled(record);
        if (!encrypted || !wrongPassword) return EntryAttempt::Failed;
        const bool proven = !archivePath.empty() && record.password.ProvenIn(archivePath);
        // The password has already read an entry of this archive, so the data is at fault and
        // asking again would not help.
        if (dataCause != 0 && proven) {
            reason = common::SpanishArchiveErrorText(dataCause);
            return EntryAttempt::Failed;
        }
        // Reached after the attempt, so once the rest is skipped an entry that the held password
        // fits is still read; just the question is dropped.
        if (record.skipPasswordRest) return EntryAttempt::PasswordSkipped;
        using Turn = engine::ArchivePassword::Turn;
        // False just when the caller allows for a first question and no password is held yet, so
        // that it is not put as a repeat after a wrong one.
        const bool retry = !(firstAskWithoutPassword && !record.HasPassword());
        // Copied before Next, which may replace the held password, for the comparison below.
        const platform::zip::ZipPassword before = record.password.Key();
        const Turn turn = record.password.Next(prompts, retry, offerSkipRest);
        if (turn == Turn::SkipRest) record.skipPasswordRest = true;
        if (turn == Turn::Skip || turn == Turn::SkipRest) return EntryAttempt::PasswordSkipped;
        if (turn != Turn::Try) throw CZkBkZipViewException::Cancelled();
        // The same password again after its data failed: the person knows it is right.
        if (dataCause != 0 && record.password.Key().View() == before.View() && !archivePath.empty())
            record.password.ProveIn(archivePath);
        // The archive needs the new password before the loop comes round. If it was proven just
        // above and the data fails again, the next round ends as Failed instead of asking once
        // more.
        record.archive.ArchiveSetPassword(record.password.Key());
    }
}

}  // namespace engine
