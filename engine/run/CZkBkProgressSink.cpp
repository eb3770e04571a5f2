#include "engine/run/CZkBkProgressSink.h"

#include "projects/tasks/CBkRunControl.h"

uint8_t CZkBkNullProgressSink::IsCancelled() {
    return m_runControl && m_runControl->GetStopEvent().IsSet() ? 1 : 0;
}

void CZkBkProgressSink::Notify(int code, const std::string&, int value) {
    switch (code) {
    case kStageStart:
        m_count = value;
        break;
    case kStep:
        if (m_count >= 1)
            Publish(m_beginPercent + static_cast<int>(static_cast<int64_t>(m_endPercent - m_beginPercent) * value / m_count));
        break;
    case kStageEnd:
        Publish(m_endPercent);
        break;
    case kRestart:
        Publish(m_beginPercent);
        break;
    default:
        break;
    }
}

void CZkBkProgressSink::Publish(int percent) {
    if (m_runControl)
        m_runControl->SetState(0, 0, percent);
}
