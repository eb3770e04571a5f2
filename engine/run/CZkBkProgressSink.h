#pragma once
// The progress sinks a backup run hands to the catalogue: the stage sink publishes one stage's
// progress as a share of the run's percentage, the null sink only answers whether the run was
// asked to stop. Both are called on the run's thread; neither resets the stop request, so the run's
// next cancel test still sees it.

#include "common/CZkProgressSink.h"

class CBkRunControl;

class CZkBkNullProgressSink : public CZkProgressSink {
public:
    void SetRunControl(CBkRunControl* runControl) { m_runControl = runControl; }
    uint8_t IsCancelled() override;

protected:
    CBkRunControl* m_runControl = nullptr;
};

class CZkBkProgressSink : public CZkBkNullProgressSink {
public:
    // The stage's share of the run: from `beginPercent` to `endPercent`.
    void SetRange(int beginPercent, int endPercent) {
        m_beginPercent = beginPercent;
        m_endPercent = endPercent;
    }

    void Notify(int code, const std::string& text, int value) override;

private:
    void Publish(int percent);

    int m_beginPercent = 0;
    int m_endPercent = 0;
    int m_count = 0;
};
