#include "engine/archives/ZipJob.h"

#include <new>

#include "platform/zip/CZipException.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace restore {

ZipJobResult RunZipJob(ZipWorkerRecord& record, ZipJobPrompts& prompts, const std::string& caption,
                       const std::function<void(ZipJobResult&)>& body) {
    record.skipPasswordRest = false;
    ZipJobResult result;
    try {
        body(result);
    } catch (const CZkBkZipViewException& failure) {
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
    if (password != record.password) record.passwordProvenIn.clear();
    record.password = password;
    record.passwordGiven = true;
    record.archive.ArchiveSetPassword(password);
}

}  // namespace

void AskFirstPassword(ZipWorkerRecord& record, ZipJobPrompts& prompts) {
    const ZipJobPrompts::Password answer = prompts.AskPassword(false, false);
    if (answer.answer != ZipAnswer::Ok) throw CZkBkZipViewException::Cancelled();
    TakePassword(record, answer.password);
}

EntryAttempt AttemptEntry(ZipWorkerRecord& record, ZipJobPrompts& prompts, bool encrypted, const std::function<void()>& attempt,
                          std::string& reason, bool firstAskWithoutPassword, bool offerSkipRest) {
    const std::string archivePath = record.archive.ArchiveGetPath();
    for (;;) {
        bool wrongPassword = false;
        int dataCause = 0;  // the data failed after the weak password check
        try {
            attempt();
            // an encrypted entry read whole: the password is right in this archive
            if (encrypted && !record.password.empty() && !archivePath.empty()) record.passwordProvenIn.insert(archivePath);
            return EntryAttempt::Passed;
        } catch (const platform::CZipException& e) {
            wrongPassword = e.m_iCause == platform::CZipException::badPassword;
            dataCause = e.m_dataCause;
            reason = platform::ArchiveErrorText(e);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            reason = e.what();
        }
        ThrowIfCancelled(record);
        if (!encrypted || !wrongPassword) return EntryAttempt::Failed;
        const bool proven = !archivePath.empty() && record.passwordProvenIn.contains(archivePath);
        if (dataCause != 0 && proven) {
            reason = platform::ArchiveErrorText(dataCause);
            return EntryAttempt::Failed;
        }
        if (record.skipPasswordRest) return EntryAttempt::PasswordSkipped;
        const bool retry = !(firstAskWithoutPassword && record.password.empty());
        const ZipJobPrompts::Password answer = prompts.AskPassword(retry, retry && offerSkipRest);
        if (answer.answer == ZipAnswer::SkipRest) record.skipPasswordRest = true;
        if (answer.answer == ZipAnswer::Skip || answer.answer == ZipAnswer::SkipRest) return EntryAttempt::PasswordSkipped;
        if (answer.answer != ZipAnswer::Ok) throw CZkBkZipViewException::Cancelled();
        // The same password again after its data failed: the person knows it is right.
        if (dataCause != 0 && answer.password == record.password && !archivePath.empty())
            record.passwordProvenIn.insert(archivePath);
        TakePassword(record, answer.password);
    }
}

}  // namespace restore
