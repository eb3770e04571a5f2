/*
 * Turns progress notices into positions on the run's bar. The stage sink takes a step's value as
 * the place reached in the stage, while the byte sink takes it as an increment, adds it up and
 * publishes position, stages begun and bytes done together. A stage start must come before its
 * steps, because it sets the size they are measured against.
 */
#include "engine/worker/CZkBkProgressSink.h"

#include <cmath>
#include <limits>

#include "common/PathText.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

// A position worked out in floating point, truncated toward zero; a value no int can hold (only
// from absurd totals) is held at the nearest end.
int Truncated(double position) {
    // Written as a negated test so that NaN lands here too; casting it or an out-of-range value to
    // int is undefined.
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

std::string ProgressCaption(const std::string& format, const std::string& path) {
    std::string caption = format;
    const size_t at = caption.find("%s");
    if (at != std::string::npos)
        caption.replace(at, 2, common::GetFileNameExt(path));
    return caption;
}

bool IsStopRequested(CBkRunControl* runControl) { return runControl && runControl->GetStopEvent().IsSet(); }

void RunControlPlace::Position(int position) { PublishPosition(m_runControl, position); }

// Step 1 of 3 in the stretch 10 to 20 gives 13.33, so 13.
int StepPositionReal(int begin, int end, int value, int count) {
    return Truncated(begin + static_cast<double>(end - begin) * value / count);
}

int StepPositionWhole(int begin, int end, int value, int count) {
    // in 64 bits: a large count times the stretch must not overflow
    return static_cast<int>(begin + static_cast<int64_t>(end - begin) * value / count);
}

template <class Base, int (*Position)(int, int, int, int)>
void StageProgressSink<Base, Position>::Notify(int code, const std::string& text, int value) {
    switch (code) {
    case CZkProgressSink::kStageStart:
        m_count = value;
        m_caption = ProgressCaption(m_format, text);
        m_stepPosition.reset();
        Place().StageBegun(m_caption, value);
        break;
    case CZkProgressSink::kStep:
        Place().StepReached(value, m_count);
        if (m_count > 0) {
            const int position = Position(m_begin, m_end, value, m_count);
            // True also for an empty m_stepPosition, so the first step after a reset publishes
            // even where the bar already stands.
            if (position != m_stepPosition) {
                m_stepPosition = position;
                Place().Position(position);
            }
        }
        break;
    case CZkProgressSink::kStageEnd:
        m_stepPosition.reset();
        Place().Position(m_end);
        break;
    case CZkProgressSink::kRestart:
        m_stepPosition.reset();
        Place().Position(m_begin);
        break;
    default:
        break;
    }
}

// The body of Notify lives in this file, so each pair of base and position function in use needs
// its line here to link.
template class StageProgressSink<CZkProgressSink, StepPositionReal>;
template class StageProgressSink<CZkProgressSinkEx, StepPositionWhole>;

}  // namespace engine

void CZkBkByteProgressSink::SetRange(int begin, int end, std::string format) {
    m_begin = begin;
    m_end = end;
    m_format = std::move(format);
}

void CZkBkByteProgressSink::Publish(int position) {
    if (m_runControl)
        m_runControl->SetState(0, 0, position, m_stagesBegun, m_bytesDone);
}

// With 500 bytes done in all, 200 of them in this stage, 300 remain. Nothing is published here, so
// the bar moves back only at a later step.
void CZkBkByteProgressSink::RestartStage(int64_t total) {
    m_bytesDone -= m_stageDone;
    m_stageTotal = total;
    m_stageDone = 0;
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
        // Also keeps the division below from meeting 0; the bytes of such a stage are not counted.
        if (m_stageTotal <= 0)
            break;
        m_stageDone += value;
        m_bytesDone += value;
        const double span = m_end - m_begin;
        // no stage count declared: the whole stretch for each stage, rather than a division by 0
        const double stages = m_declaredStages > 0 ? static_cast<double>(m_declaredStages) : 1.0;
        // For a stretch of 0 to 100, 4 declared stages and 50 of 200 bytes done in the second
        // stage: 0 + 100 * 1 / 4 + 25 * 0.25 = 31.25, published as 31.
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
        // The declared stage count is kept, so it still divides the stretch after a restart until
        // another kPartCount comes.
        m_stagesBegun = 0;
        m_bytesDone = 0;
        Publish(m_begin);
        break;
    default:
        break;
    }
}
