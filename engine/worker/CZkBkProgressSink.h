#pragma once
// The progress sinks of a backup run, and the stage sink a restore shares with it. Each publishes the
// run's position (a percentage) through the run control and answers "stop?" from the run control's
// stop event, without resetting it: the run's own cancel test (IsUserBreak) does that when it sees
// the request. A stage sink may show itself in another place instead (the restore's view).
//
// A stage covers the stretch [begin, end] of the run's bar; the run sets the stretch and the caption
// format before it hands a sink to an operation. Positions are not clamped: a step beyond the
// stage's size, or a stage beyond the declared count, moves the bar past end. A step before any
// stage start, or of a stage whose size is 0 or less, publishes nothing.
// A step that leaves the bar where the stage's last step put it publishes nothing either.
//
// Everything is called on the run's thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/CZkProgressSink.h"

class CBkRunControl;

namespace engine {
// The format with its first "%s" replaced by the name and extension of path.
std::string ProgressCaption(const std::string& format, const std::string& path);
// True while the run control's stop request is set (no run control: false).
bool IsStopRequested(CBkRunControl* runControl);

// Where step `value` of a stage of `count` steps (count > 0) puts the bar in [begin, end]: worked
// out in floating point and truncated toward zero, or in 64-bit whole numbers.
int StepPositionReal(int begin, int end, int value, int count);
int StepPositionWhole(int begin, int end, int value, int count);

// Where a stage sink shows its stages and positions and hears a stop: the backup run's control (the
// task monitor's row), or the restore's view.
class ProgressPlace {
public:
    virtual ~ProgressPlace() = default;
    // A stage of `count` steps begins under `caption`; step `value` of it is reached.
    virtual void StageBegun(const std::string& /*caption*/, int /*count*/) {}
    virtual void StepReached(int /*value*/, int /*count*/) {}
    // The bar's position.
    virtual void Position(int position) = 0;
    virtual bool StopRequested() = 0;
};

// The run control as a place: the position published as the run's, the stop event heard.
class RunControlPlace : public ProgressPlace {
public:
    explicit RunControlPlace(CBkRunControl* runControl = nullptr) : m_runControl(runControl) {}
    void Position(int position) override;
    bool StopRequested() override { return IsStopRequested(m_runControl); }

private:
    CBkRunControl* m_runControl;
};

// What the stage sinks share: the place (the run control unless another is set), the stretch, the
// caption format, and the step count and caption of the stage begun last. Steps count from 0 to
// the count of the stage start.
template <class Base, int (*Position)(int, int, int, int)>
class StageProgressSink : public Base {
public:
    void SetRunControl(CBkRunControl* runControl) {
        m_runControl = RunControlPlace(runControl);
        m_stepPosition.reset();
    }
    // Another place than the run control (null: the run control again); not owned.
    void SetPlace(ProgressPlace* place) {
        m_place = place;
        m_stepPosition.reset();
    }
    void SetRange(int begin, int end, std::string format = {}) {
        m_begin = begin;
        m_end = end;
        m_format = std::move(format);
        m_stepPosition.reset();
    }

    void Notify(int code, const std::string& text, int value) override;
    uint8_t IsCancelled() override { return Place().StopRequested(); }

    int GetBegin() const { return m_begin; }
    int GetEnd() const { return m_end; }
    const std::string& GetCaption() const { return m_caption; }

private:
    ProgressPlace& Place() { return m_place ? *m_place : m_runControl; }

    RunControlPlace m_runControl;
    ProgressPlace* m_place = nullptr;
    int m_begin = 0;
    int m_end = 0;
    std::string m_format;
    int m_count = 0;
    std::string m_caption;
    // The position the last step of this stage published: a step that leaves it where it is
    // publishes nothing (a catalogue of 20,000 files steps 10,000 times across a stretch of 10).
    std::optional<int> m_stepPosition;
};

}  // namespace engine

// The stage sink.
class CZkBkProgressSink : public engine::StageProgressSink<CZkProgressSink, engine::StepPositionReal> {};

// Only the stop test: the cancel query of the catalogue's folder scans.
class CZkBkNullProgressSink : public CZkProgressSink {
public:
    void SetRunControl(CBkRunControl* runControl) { m_runControl = runControl; }
    uint8_t IsCancelled() override { return engine::IsStopRequested(m_runControl); }

private:
    CBkRunControl* m_runControl = nullptr;
};

// As the stage sink, with the step worked out in whole numbers (the restore's catalogue load).
class CZkBkFileProgressSink : public engine::StageProgressSink<CZkProgressSinkEx, engine::StepPositionWhole> {};

// The byte sink of the archive being written: each stage (a file compressed, an extra entry, the
// central directory) moves the bar through one declared-count-th of the stretch, in proportion to
// its bytes, and the task monitor shows the stages begun as the file count and the bytes done as
// the size.
class CZkBkByteProgressSink {
public:
    static constexpr int kStageStart = CZkProgressSink::kStageStart;
    static constexpr int kStep = CZkProgressSink::kStep;
    static constexpr int kStageEnd = CZkProgressSink::kStageEnd;
    static constexpr int kPartCount = CZkProgressSink::kPartCount;
    static constexpr int kRestart = CZkProgressSink::kRestart;

    void SetRunControl(CBkRunControl* runControl) { m_runControl = runControl; }
    void SetRange(int begin, int end, std::string format = {});

    void Notify(int code, const std::string& text, int64_t value);
    // The current stage begins again with `total` bytes (the layer writes the same entry once more):
    // its bytes so far are taken back, and it stays one stage.
    void RestartStage(int64_t total);
    void SetText(int, const std::string&) {}
    bool IsCancelled() { return engine::IsStopRequested(m_runControl); }
    bool OnFile(const std::string&) { return true; }

    int64_t GetStagesBegun() const { return m_stagesBegun; }
    int64_t GetBytesDone() const { return m_bytesDone; }
    const std::string& GetCaption() const { return m_caption; }

private:
    void Publish(int position);

    CBkRunControl* m_runControl = nullptr;
    int m_begin = 0;
    int m_end = 0;
    std::string m_format;
    int64_t m_stageTotal = 0;
    int64_t m_stageDone = 0;
    int64_t m_declaredStages = 0;
    int64_t m_stagesBegun = 0;
    int64_t m_resetAmount = 0;
    int64_t m_bytesDone = 0;
    std::string m_caption;
};
