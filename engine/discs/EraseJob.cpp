/*
 * Runs one erase through the recorder and keeps its result and message for the window. StartErase
 * refuses a second erase while one runs, and otherwise ends in `ended`. The result stays -2 until
 * the window then calls Finish.
 */
#include "engine/discs/EraseJob.h"

namespace engine {

EraseJob::EraseJob(std::string drive, std::shared_ptr<platform::DiscRecorder> recorder, bool full)
    : m_drive(std::move(drive)), m_recorder(std::move(recorder)), m_full(full) {}

EraseJob::DriveInfo EraseJob::ReadDriveInfo() const {
    DriveInfo info;
    info.facts = DescribeDrive(m_drive);
    const bool known = m_recorder->DiscGetMediaType() != platform::DiscMediaType::Unknown;
    // Widened to 64 bits before multiplying: 2295104 * 2048 = 4700372992 would not fit in 32 bits.
    info.capacityText = SpaceText(known, uint64_t{m_recorder->DiscGetCapacity()} * 2048);
    info.freeText = SpaceText(known, uint64_t{m_recorder->DiscGetFreeSpace()} * 2048);
    return info;
}

EraseJob::Start EraseJob::StartErase(std::function<void(bool failed)> ended) {
    m_result = -1;
    if (m_running)
        return Start::Running;
    m_running = true;
    m_result = -2;
    if (!m_recorder->DiscIsErasable()) {
        m_running = false;
        m_result = -1;
        m_message = "This media cannot be erased!";
        m_recorder->DiscStartStopUnit(true);
        return Start::NotErasable;
    }
    m_recorder->DiscSetOption(0);
    // Holds a bare `this`, so the job must outlive the erase. The flag drops first, so `ended`
    // already finds IsRunning false.
    auto done = [this, ended](bool failed) {
        m_running = false;
        ended(failed);
    };
    // A refused start takes the path of a failed erase: `ended` runs on the caller's thread before
    // Started is returned.
    if (!m_recorder->DiscStartErase(!m_full, done))
        done(true);
    return Start::Started;
}

void EraseJob::Finish(bool failed) {
    if (failed) {
        m_result = -1;
        m_message = "Some errors occured! Try clear drive manually or format it.";
    } else {
        m_result = 6;
        m_message = "Success. Drive [" + m_drive + "] is clear.";
    }
}

}  // namespace engine
