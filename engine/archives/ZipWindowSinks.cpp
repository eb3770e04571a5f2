/*
 * Turns the archive layer's progress on one entry into positions on the record's board: the lower
 * bar starts at the band's low end, moves with the share processed and finishes at its high end.
 */
#include "engine/archives/ZipWindowSinks.h"

#include "engine/archives/ZipWorkerRecord.h"

namespace engine {

ZipWindowSink::ZipWindowSink(ZipWorkerRecord& record, const char* caption, int rowPeriodMs)
    : m_record(record), m_caption(caption), m_rowShown(rowPeriodMs) {}

void ZipWindowSink::SetBand(int low, int high) {
    m_low = low;
    m_high = high;
}

void ZipWindowSink::Init(const std::string& fileInArchive, const std::string& externalFile) {
    ArchiveActionCallback::Init(fileInArchive, externalFile);
    m_record.board.SetStatus(fileInArchive);
}

void ZipWindowSink::OnBegin(uint64_t total) {
    ArchiveActionCallback::OnBegin(total);
    m_record.board.SetItem(0);
    m_record.board.SetOverall(m_low);
}

bool ZipWindowSink::OnProgress(uint64_t amount) {
    ArchiveActionCallback::OnProgress(amount);
    // A total of 0 would make the division meaningless, so the bars then wait for CallbackEnd.
    // With 50 of 200 processed and a band of 400 to 600, the share is 0.25: the upper bar shows
    // 250, the lower one 450.
    if (m_uTotalToProcess > 0) {
        const double share = static_cast<double>(m_uProcessed) / static_cast<double>(m_uTotalToProcess);
        m_record.board.SetItem(static_cast<int>(share * 1000));
        m_record.board.SetOverall(m_low + static_cast<int>(share * (m_high - m_low)));
    }
    return !m_record.IsCancelled();
}

void ZipWindowSink::CallbackEnd() {
    m_record.board.SetItem(1000);
    m_record.board.SetOverall(m_high);
}

std::unique_ptr<ZipWindowSink> MakeWindowSink(ZipWorkerRecord& record) {
    if (record.kind == ZipWindowKind::Browser) return std::make_unique<CZkBkZipBrowserSink>(record);
    return std::make_unique<CZkBkZipViewerSink>(record);
}

}  // namespace engine
