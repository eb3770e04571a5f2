#pragma once
// What a job of the archive windows has done so far, noted by the job as it goes and read by the
// window when it leaves a job that has not stopped within the stop bound (a read of an archive on
// a share that no longer answers): the window then tells what the job had done when it was left,
// while the job goes on to its own end.

#include <cstdint>
#include <mutex>

#include "engine/archives/ZipJob.h"

namespace engine {

class ZipJobTally {
public:
    // A job begins: nothing done yet.
    void Begin();
    // A Test's counts so far (ZipJobResult's fields of the same names).
    void Note(uint64_t rowsDone, uint64_t filesDone, uint64_t filesTested, bool allPassed);
    // The result of a job left running: cancelled, with the counts noted last.
    ZipJobResult Left() const;

private:
    mutable std::mutex m_lock;
    ZipJobResult m_noted;
};

}  // namespace engine
