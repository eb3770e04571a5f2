/*
 * Settles the final code: a -2 set before a run exception stays -2, while running out of memory
 * turns it into -7.
 */
#include "engine/result/RunResult.h"

namespace engine {

int32_t FinalRunResult(int32_t resultSoFar, RunEnd end) {
    switch (end) {
    case RunEnd::Normal:
        return resultSoFar;
    case RunEnd::RunException:
        return resultSoFar == kRunOk ? kRunException : resultSoFar;
    case RunEnd::OutOfMemory:
        return kRunOutOfMemory;
    case RunEnd::OtherException:
        break;
    }
    return kRunUnexpected;
}

}  // namespace engine
