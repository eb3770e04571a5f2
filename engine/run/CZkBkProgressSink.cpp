/*
 * Turns stage, step and restart notifications into positions on the run control, placed within the
 * stretch given to SetRange. A stage start stores the total and builds the caption from the
 * current format, so SetRange has to come before it. Steps then publish a share of the stretch.
 * The first two sinks take a step's value as the place reached in the stage, while the byte sink
 * adds the values up across stages.
 */
#include "engine/run/CZkBkProgressSink.h"

#include <cmath>
#include <limits>

#include "common/PathText.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

// A position worked out in floating point, truncated toward zero; a value no int can hold (only
// from absurd totals) is held at the nearest end.
int Truncated(double position) {
    // The test is negated so that a NaN, which fails every comparison, is caught here too;
    // converting one to int would be undefined.
    if (!(position > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (position >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(position));
}

void PublishPosition(CBkRunControl* runControl, int position) {
    if (runControl)
        runControl->SetState(0, 0, position);
}

}  // namespace

namespace engine {

// Puts the file name in place of the first "%s" only. Other percent signs stay as they are, and a
// format without the mark comes back unchanged.
std::string ProgressCaption(const std::string& format, const std::string& path) {
    std::string caption = format;
    const size_t at = caption.find("%s");
    if (at != std::string::npos)
        caption.replace(at, 2, common::GetFileNameExt(path));
    return caption;
}

bool IsStopRequested(CBkRunControl* runControl) { return runControl && runControl->GetStopEvent().IsSet(); }

}  // namespace engine

void CZkBkProgressSink::SetRange(int begin, int end, std::string format) {
    m_begin = begin;
    m_end = end;
    m_format = std::move(format);
}

void CZkBkProgressSink::Notify(int code, const std::string& text, int value) {
    switch (code) {
    case kStageStart:
        m_count = value;
        m_caption = engine::ProgressCaption(m_format, text);
        break;
    case kStep:
        // With a stretch of 10 to 30 and a count of 4, value 1 gives 10 + 20 * 1 / 4 = 15. A count
        // of zero or less publishes nothing.
        if (m_count > 0)
            PublishPosition(m_runControl, Truncated(m_begin + static_cast<double>(m_end - m_begin) * value / m_count));
        break;
    case kStageEnd:
        PublishPosition(m_runControl, m_end);
        break;
    case kRestart:
        PublishPosition(m_runControl, m_begin);
        break;
    default:
        break;
    }
}

void CZkBkFileProgressSink::SetRange(int begin, int end, std::string format) {
    m_begin = begin;
    m_end = end;
    m_format = std::move(format);
}

void CZkBkFileProgressSink::Notify(int code, const std::string& text, int value) {
    switch (code) {
    case kStageStart:
        m_count = value;
        m_caption = engine::ProgressCaption(m_format, text);
        break;
    case kStep:
        if (m_count > 0) {
            // in 64 bits: a large count times the stretch must not overflow
            const int64_t step = static_cast<int64_t>(m_end - m_begin) * value / m_count;
            // The division drops the fraction: 1 of 3 over 0 to 100 gives 33.
            PublishPosition(m_runControl, static_cast<int>(m_begin + step));
        }
        break;
    case kStageEnd:
        PublishPosition(m_runControl, m_end);
        break;
    case kRestart:
        PublishPosition(m_runControl, m_begin);
        break;
    default:
        break;
    }
}

void CZkBkByteProgressSink::Link(CBkRunControl* runControl, CZkBkZipProgressCallback* progress,
                                 CZkBkZipVolumeCallback* volume) {
    m_runControl = runControl;
    m_progressCallback = progress;
    m_volumeCallback = volume;
}

void CZkBkByteProgressSink::SetRange(int begin, int end, std::string format) {
    m_begin = begin;
    m_end = end;
    m_format = std::move(format);
}

// Without a run control nothing is published, but Notify still keeps its counts.
void CZkBkByteProgressSink::Publish(int position) {
    if (m_runControl)
        m_runControl->SetState(0, 0, position, m_stagesBegun, m_bytesDone);
}

void CZkBkByteProgressSink::Notify(int code, const std::string& text, int64_t value) {
    switch (code) {
    case kStageStart:
        ++m_stagesBegun;
        m_stageTotal = value;
        m_stageDone = 0;
        m_caption = engine::ProgressCaption(m_format, text);
        break;
    case kStep: {
        // A stage with no bytes moves neither the position nor the byte count.
        if (m_stageTotal <= 0)
            break;
        // Here the value is the amount done since the last step, not the place reached.
        m_stageDone += value;
        m_bytesDone += value;
        const double span = m_end - m_begin;
        // no stage count declared: the whole stretch for each stage, rather than a division by 0
        const double stages = m_declaredStages > 0 ? static_cast<double>(m_declaredStages) : 1.0;
        // Stages before this one count as whole, the current one by its share of bytes. Over 0 to
        // 100 with 4 declared stages, half of the second gives 25 + 25 * 0.5 = 37.5, published as
        // 37.
        const double position = m_begin + span * static_cast<double>(m_stagesBegun - 1) / stages +
                                (span / stages) * (static_cast<double>(m_stageDone) / static_cast<double>(m_stageTotal));
        Publish(Truncated(position));
        break;
    }
    case kStageEnd:
        Publish(m_end);
        break;
    case kPartCount:
        m_declaredStages = value;
        break;
    case kRestart:
        m_resetAmount = value;
        // Cleared before Publish, so the run control receives the zeroed counts along with the
        // starting position. The declared stage count is kept.
        m_stagesBegun = 0;
        m_bytesDone = 0;
        Publish(m_begin);
        break;
    default:
        break;
    }
}
