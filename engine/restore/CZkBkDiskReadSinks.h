#pragma once
// Where a restore's progress goes. The catalogue's load goes through the backup run's stage sink
// (engine/worker/CZkBkProgressSink.h) with the restore's view as its place; the total sink follows
// each archive action (opening, extracting a file) through the archive callback. Each covers a
// stretch of the overall bar (begin to end, per mille) that the worker sets before the step that
// uses it, with a status format whose "%s" takes the name at hand. The total sink's sizes are
// 64-bit: a file over 4 GiB moves the bars like any other.

#include <cstdint>
#include <string>

#include "common/CZkProgressSink.h"
#include "engine/worker/CZkBkProgressSink.h"

class CZkBkDiskReadThread;

// The restore's view as the place of a stage sink: the stage's caption as the status, its steps on
// the item bar, its position on the overall bar; the worker's stop request as the stop.
class CZkBkDiskReadViewPlace : public engine::ProgressPlace {
public:
    explicit CZkBkDiskReadViewPlace(CZkBkDiskReadThread& owner) : m_owner(owner) {}

    void StageBegun(const std::string& caption, int count) override;
    void StepReached(int value, int count) override;
    void Position(int position) override;
    bool StopRequested() override;

private:
    CZkBkDiskReadThread& m_owner;
};

class CZkBkDiskReadTotalSink : public CZkProgressSink {
public:
    explicit CZkBkDiskReadTotalSink(CZkBkDiskReadThread& owner) : m_owner(owner) {}

    void SetRange(int begin, int end) {
        m_begin = begin;
        m_end = end;
        m_shown = begin;
    }
    void SetFormat(std::string format) { m_format = std::move(format); }

    // The archive callback's calls, with 64-bit sizes: an action on `name` of `total` bytes
    // begins, moves on by `amount`, ends.
    void Begin(const std::string& name, uint64_t total);
    void Step(uint64_t amount);
    void End();
    void SetParts(uint32_t parts);
    void Restart();

    // Bytes instead of parts: the stretch stands for `total` bytes of which `done` are behind, and
    // each action's bytes move the bar on from there, never back. A total of 0 goes back to parts.
    void SetBytes(uint64_t done, uint64_t total);
    // `amount` more bytes behind, of the same total.
    void AddBytesDone(uint64_t amount) { SetBytes(m_bytesDone + amount, m_bytesTotal); }

    // The interface's form of the same (values of 32 bits).
    void Notify(int code, const std::string& text, int value) override;
    uint8_t IsCancelled() override;

private:
    void ShowOverall();

    CZkBkDiskReadThread& m_owner;
    int m_begin = 0;
    int m_end = 0;
    std::string m_format;
    uint64_t m_range = 0;
    uint64_t m_position = 0;
    uint32_t m_parts = 1;
    uint32_t m_part = 0;
    uint64_t m_bytesDone = 0;
    uint64_t m_bytesTotal = 0;
    int m_shown = 0;
};
