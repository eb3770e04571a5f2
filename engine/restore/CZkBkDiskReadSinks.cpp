/*
 * Turns a restore's progress into calls on the worker's view: a status text, an item bar and an
 * overall bar. The total sink follows one archive action at a time through Begin, Step and End,
 * and works out the overall bar from bytes once SetBytes gave a total, else from parts. SetRange
 * comes before the actions it covers, since it also resets the highest position shown.
 */
#include "engine/restore/CZkBkDiskReadSinks.h"

#include <algorithm>

#include "common/FormatText.h"
#include "common/PathText.h"
#include "engine/restore/CZkBkDiskReadThread.h"

namespace {

// Only the first "%s" is replaced, and the name goes in as plain text, so a percent sign in a
// file's name is not read as a format.
std::string Filled(const std::string& format, const std::string& name) {
    const size_t at = format.find("%s");
    return at == std::string::npos ? format : format.substr(0, at) + name + format.substr(at + 2);
}

}  // namespace

void CZkBkDiskReadViewPlace::StageBegun(const std::string& caption, int count) {
    m_owner.View().SetStep(0, static_cast<uint64_t>(count > 0 ? count : 0));
    m_owner.SetStatus(caption);
}

void CZkBkDiskReadViewPlace::StepReached(int value, int count) {
    m_owner.View().SetStep(static_cast<uint64_t>(value > 0 ? value : 0), static_cast<uint64_t>(count > 0 ? count : 0));
}

void CZkBkDiskReadViewPlace::Position(int position) { m_owner.View().SetOverall(position); }

bool CZkBkDiskReadViewPlace::StopRequested() { return m_owner.IsCancelRequested(); }

void CZkBkDiskReadTotalSink::Begin(const std::string& name, uint64_t total) {
    ++m_part;
    m_range = total;
    m_position = 0;
    m_owner.View().SetStep(0, total);
    m_owner.SetStatus(Filled(m_format, name));
}

void CZkBkDiskReadTotalSink::Step(uint64_t amount) {
    m_position += amount;
    m_owner.View().SetStep(m_position, m_range);
    ShowOverall();
}

void CZkBkDiskReadTotalSink::End() {
    if (m_bytesTotal == 0) {
        m_owner.View().SetOverall(m_end);
        return;
    }
    // An action that reported fewer bytes than it announced still counts as whole.
    m_position = m_range;
    ShowOverall();
}

void CZkBkDiskReadTotalSink::SetBytes(uint64_t done, uint64_t total) {
    m_bytesDone = done;
    m_bytesTotal = total;
    // The last action's bytes may now be part of `done`; left here they would be counted twice.
    m_range = 0;
    m_position = 0;
    if (total > 0)
        ShowOverall();
}

void CZkBkDiskReadTotalSink::SetParts(uint32_t parts) {
    m_parts = parts > 0 ? parts : 1;
    m_part = 0;
}

void CZkBkDiskReadTotalSink::Restart() {
    if (m_bytesTotal == 0)
        m_owner.View().SetOverall(m_begin);
}

void CZkBkDiskReadTotalSink::ShowOverall() {
    if (m_bytesTotal > 0) {
        // With a stretch of 100 to 900, 200 of 1000 bytes behind and 100 of this action's 400
        // read, `at` is 300 and the bar stands at 100 + 800 * 0.3 = 340. The inner limit keeps an
        // action from moving the bar by more than it announced.
        const uint64_t at = std::min(m_bytesDone + std::min(m_position, m_range), m_bytesTotal);
        const int position =
            m_begin + static_cast<int>(static_cast<double>(m_end - m_begin) * static_cast<double>(at) /
                                       static_cast<double>(m_bytesTotal));
        if (position > m_shown) {
            m_shown = position;
            m_owner.View().SetOverall(position);
        }
        return;
    }
    if (m_range == 0)
        return;
    const double span = m_end - m_begin;
    // m_part counts from 1: part 2 of 4, half read, on a stretch of 0 to 100 gives 25 + 12.5,
    // shown as 37.
    const double done = span * (m_part > 0 ? m_part - 1 : 0) / m_parts +
                        static_cast<double>(m_position) * span / (static_cast<double>(m_range) * m_parts);
    m_owner.View().SetOverall(m_begin + static_cast<int>(done));
}

void CZkBkDiskReadTotalSink::Notify(int code, const std::string& text, int value) {
    const uint64_t amount = value > 0 ? static_cast<uint64_t>(value) : 0;
    switch (code) {
    case kStageStart: Begin(text, amount); break;
    case kStep: Step(amount); break;
    case kStageEnd: End(); break;
    case kPartCount: SetParts(static_cast<uint32_t>(amount)); break;
    case kRestart: Restart(); break;
    default: break;
    }
}

uint8_t CZkBkDiskReadTotalSink::IsCancelled() { return m_owner.IsCancelRequested(); }
