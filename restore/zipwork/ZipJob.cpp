/*
 * Runs the body of a ZIP job and turns what it throws into a result code. Helpers called from the
 * body end the job by throwing, as on a cancel, and RunZipJob does the translation. A password the
 * person gives goes into both the record and its archive, where later attempts find it.
 */
#include "restore/zipwork/ZipJob.h"

#include <new>

#include "platform/zip/CZipException.h"
#include "restore/zipwork/ZipWorkerRecord.h"

namespace restore {

ZipJobResult RunZipJob(ZipWorkerRecord&, ZipJobPrompts& prompts, const std::string& caption,
                       const std::function<void(ZipJobResult&)>& body) {
    ZipJobResult result;
    try {
        body(result);
    } catch (const CZkBkZipViewException& failure) {
        // A thrown kJobDone would read as success, so it is reported as kJobError.
        result.code = failure.m_code == kJobDone ? kJobError : failure.m_code;
        if (failure.m_show) {
            result.error = failure.m_message;
            prompts.ShowError(caption, failure.m_message);
        }
    } catch (const std::bad_alloc&) {
        result.code = kJobNoMemory;
    } catch (...) {
        result.code = kJobFailed;
    }
    return result;
}

void ThrowIfCancelled(const ZipWorkerRecord& record) {
    if (record.IsCancelled()) throw CZkBkZipViewException::Cancelled();
}

namespace {

void TakePassword(ZipWorkerRecord& record, const std::string& password) {
    record.password = password;
    record.passwordGiven = true;
    record.archive.ArchiveSetPassword(password);
}

}  // namespace

void AskFirstPassword(ZipWorkerRecord& record, ZipJobPrompts& prompts) {
    const ZipJobPrompts::Password answer = prompts.AskPassword(false);
    if (answer.answer != ZipAnswer::Ok) throw CZkBkZipViewException::Cancelled();
    TakePassword(record, answer.password);
}

EntryAttempt AttemptEntry(ZipWorkerRecord& record, ZipJobPrompts& prompts, bool encrypted, const std::function<void()>& attempt,
                  std::string& reason, bool firstAskWithoutPassword) {
    for (;;) {
        bool wrongPassword = false;
        try {
            attempt();
            return EntryAttempt::Passed;
        } catch (const platform::CZipException& e) {
            wrongPassword = e.m_iCause == platform::CZipException::badPassword;
            reason = platform::ArchiveErrorText(e);
        } catch (const std::bad_alloc&) {
            // Rethrown ahead of the handler for std::exception, its base, so the job ends with
            // kJobNoMemory instead of the entry merely failing.
            throw;
        } catch (const std::exception& e) {
            reason = e.what();
        }
        // Comes before the failure is judged: an attempt broken off by a cancel ends the job,
        // without a password question.
        ThrowIfCancelled(record);
        if (!encrypted || !wrongPassword) return EntryAttempt::Failed;
        // With firstAskWithoutPassword and an empty password the question is not put as a retry;
        // after a wrong non-empty answer it is.
        const bool retry = !(firstAskWithoutPassword && record.password.empty());
        const ZipJobPrompts::Password answer = prompts.AskPassword(retry);
        if (answer.answer == ZipAnswer::Skip) return EntryAttempt::PasswordSkipped;
        if (answer.answer != ZipAnswer::Ok) throw CZkBkZipViewException::Cancelled();
        TakePassword(record, answer.password);
    }
}

}  // namespace restore
