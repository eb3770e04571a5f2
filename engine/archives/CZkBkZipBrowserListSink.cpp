/*
 * Turns the reader's progress messages into a bar position from 0 to 1000, measured against the
 * total that the stage start brings, and answers its cancel question from the job's record.
 */
#include "engine/archives/CZkBkZipBrowserListSink.h"

#include <algorithm>

#include "engine/archives/ZipWorkerRecord.h"

CZkBkZipBrowserListSink::CZkBkZipBrowserListSink(engine::ZipWorkerRecord& record, std::string heading)
    : m_record(record), m_heading(std::move(heading)) {}

void CZkBkZipBrowserListSink::Notify(int code, const std::string&, int value) {
    switch (code) {
    case kStageStart:
        m_total = value;
        m_record.board.SetItem(0);
        m_record.board.SetTitle(m_heading);
        break;
    case kStep:
        // Steps before a stage start, or with a total of 0, leave the bar alone; step 30 of 120
        // sets 250.
        if (m_total > 0)
            m_record.board.SetItem(static_cast<int>(std::clamp<int64_t>(int64_t{value} * 1000 / m_total, 0, 1000)));
        break;
    case kStageEnd: m_record.board.SetItem(1000); break;
    default: break;
    }
}

uint8_t CZkBkZipBrowserListSink::IsCancelled() { return m_record.IsCancelled() ? 1 : 0; }
