#pragma once
// The result code of a backup run once its main block has ended: what the notices report. How
// the block ended decides it; the notices, the clean-up and the power-off that follow never change
// it (a notice that could not be sent is logged, and the run keeps its own result).

#include <cstdint>
#include <exception>
#include <new>

namespace engine {

// Result codes of a backup run.
enum RunResultCode : int32_t {
    kRunOk = 0,             // success, or nothing new to back up
    kRunUnexpected = -1,    // an exception of another kind ended the main block
    kRunCancelled = -2,     // a stop request, a Cancel answer, a callback that stopped the archive
    kRunException = -3,     // the run's own exception ended the block with no result set
    kRunFailed = -4,        // a configuration, target, archive or size failure
    kRunOutOfMemory = -7,
};

// How the main block ended.
enum class RunEnd { Normal, RunException, OutOfMemory, OtherException };

// The final result: the stages' own code after a normal end; after the run's own exception that
// code, or kRunException when no stage set one; kRunOutOfMemory and kRunUnexpected otherwise.
int32_t FinalRunResult(int32_t resultSoFar, RunEnd end);

// How an exception that ended the main block counts; RunExceptionType is the run's own exception.
template <class RunExceptionType>
RunEnd ClassifyRunEnd(std::exception_ptr error) {
    if (!error)
        return RunEnd::Normal;
    try {
        std::rethrow_exception(error);
    } catch (const RunExceptionType&) {
        return RunEnd::RunException;
    } catch (const std::bad_alloc&) {
        return RunEnd::OutOfMemory;
    } catch (...) {
        // Only the kind is told here: the caller still holds the exception to log its reason.
        return RunEnd::OtherException;
    }
}

}  // namespace engine
