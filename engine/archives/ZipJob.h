#pragma once
// What the jobs of the archive windows share: their result, the way a job ends (done, cancelled,
// a failure the person is told of), and the password questions around one attempt on an entry.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/archives/CZkBkZipViewException.h"
#include "engine/archives/ZipJobQuestions.h"

namespace engine {

struct ZipWorkerRecord;

// Result codes of a job.
enum ZipJobCode : int {
    kJobDone = 0,
    kJobFailed = -1,     // an unexpected failure
    kJobCancelled = -2,  // the cancel flag, or the person said so
    kJobError = -3,      // a failure the person was told of
    kJobNoList = -4,     // browser: the archive holds no readable file list
    kJobNotFound = -5,   // the archive, the file or its root folder cannot be found
    kJobNoMemory = -7,
    kJobArchiveChanged = -8,  // test: the archive's file was written to or cut since it was opened
};

struct ZipJobResult {
    int code = kJobDone;
    std::string error;          // the text the person was shown, when one was
    unsigned extracted = 0;     // extract: files written
    bool allPassed = true;      // test: no row failed
    uint64_t rowsDone = 0;      // test: rows handled before the job ended
    std::string viewedFile;     // view: the file extracted by this job
    std::vector<std::string> skipped;  // test: names of the files left untested, their password skipped
    std::vector<std::string> volumeMissing;  // test: names of the files left untested, a volume of theirs not given
    std::vector<std::string> unsupportedMethod;  // test: names of the files left untested, compressed by a method not read
    std::vector<std::string> unsupportedCipher;  // test: names of the files left untested, encrypted by a method not read
    bool openInViewer = false;  // browser open: the person asked for the archive in the ZIP viewer
    uint64_t filesTested = 0;   // test: files (not folder rows) of those handled that were read (passed or failed)
    uint64_t filesDone = 0;     // test: files (not folder rows) handled before the job ended
    std::string viewFolder{};   // view: the folder made for the file, also when the job failed after making it

    // test: whether any file was left untested (none of them damaged)
    bool LeftUntested() const {
        return !skipped.empty() || !volumeMissing.empty() || !unsupportedMethod.empty() || !unsupportedCipher.empty();
    }
};

inline constexpr const char* kViewerCaption = "Zip archive view exception";
inline constexpr const char* kBrowserCaption = "Exploración de Archivo ZIP";

// True at most once per period: progress is written no more often than a person can read it.
class ZipThrottle {
public:
    explicit ZipThrottle(int periodMs) : m_period(periodMs), m_last(std::chrono::steady_clock::now()) {}
    bool Due() {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < m_period) return false;
        m_last = now;
        return true;
    }

private:
    std::chrono::milliseconds m_period;
    std::chrono::steady_clock::time_point m_last;
};

// Runs a job's body and turns the way it ended (a CZkBkZipViewException among others) into the
// result, showing a failure's text (with `caption`) when it is to be shown. A failure the job did
// not foresee (any other exception) is shown with its reason and kept in `error`. A program home or
// backup folder (the record's index's) replaced since the program started by a link or another
// user's folder refuses the job before its body runs (OwnFoldersRefusal, kJobError).
ZipJobResult RunZipJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, const std::string& caption,
                       const std::function<void(ZipJobResult&)>& body);

// Throws CZkBkZipViewException::Cancelled() while the window asks for a stop.
void ThrowIfCancelled(const ZipWorkerRecord& record);

// The first password question of a job: OK stores and sets the password, anything else cancels.
void AskFirstPassword(ZipWorkerRecord& record, platform::ui::Prompter& prompts);

// How an attempt on one entry ended.
enum class EntryAttempt {
    Passed,
    Failed,           // `reason` says why
    PasswordSkipped,  // the person gave up on the entry at the password question ("Saltar")
    VolumeMissing,    // a volume the entry lies in was not given (its question cancelled): not read
    Unsupported,      // its compression or encryption method is not one this program reads: not read
};

// Tries `attempt` on one entry until it passes. A wrong password on an encrypted entry asks again
// (first ask when no password is known and `firstAskWithoutPassword`, else retry): OK tries again,
// "Saltar" gives up on the entry, Cancel cancels; with `offerSkipRest` the retry also offers
// "Saltar Todos", after which the job's later entries the password does not open are given up
// without a question. Data that fails after the traditional cipher's weak password check is
// damage (Failed), not a wrong password, where the password is known to be right: it opened
// another entry of the archive, or the person gives the same password again. A volume not given
// (its question cancelled) is no damage either (VolumeMissing), nor a method the archive layer does
// not read (Unsupported). Unless it passed, `reason` says why, in the windows' language.
EntryAttempt AttemptEntry(ZipWorkerRecord& record, platform::ui::Prompter& prompts, bool encrypted, const std::function<void()>& attempt,
                          std::string& reason, bool firstAskWithoutPassword = false, bool offerSkipRest = false);

}  // namespace engine
