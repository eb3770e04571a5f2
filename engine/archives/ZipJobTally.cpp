/*
 * Keeps a job's latest counts under one lock, so a reader gets the four values of a single Note,
 * not a mix of two.
 */
#include "engine/archives/ZipJobTally.h"

namespace engine {

void ZipJobTally::Begin() {
    std::lock_guard lock(m_lock);
    m_noted = ZipJobResult();
}

void ZipJobTally::Note(uint64_t rowsDone, uint64_t filesDone, uint64_t filesTested, bool allPassed) {
    std::lock_guard lock(m_lock);
    m_noted.rowsDone = rowsDone;
    m_noted.filesDone = filesDone;
    m_noted.filesTested = filesTested;
    m_noted.allPassed = allPassed;
}

ZipJobResult ZipJobTally::Left() const {
    std::lock_guard lock(m_lock);
    ZipJobResult left = m_noted;
    // Only the returned copy is marked cancelled.
    left.code = kJobCancelled;
    return left;
}

}  // namespace engine
