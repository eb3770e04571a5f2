/*
 * Feeds the archive layer's progress to the record's board and carries a cancel back to the
 * archive. SetBand has to come before a file's action starts, since OnBegin, OnProgress and
 * CallbackEnd place the lower bar by that band.
 */
#include "restore/zipwork/ZipJobCallbacks.h"

#include "restore/zipwork/ZipWorkerRecord.h"

namespace restore {

void ZipJobCallback::SetBand(int low, int high) {
    m_low = low;
    m_high = high;
}

void ZipJobCallback::Init(const std::string& fileInArchive, const std::string& externalFile) {
    ArchiveActionCallback::Init(fileInArchive, externalFile);
    m_record.board.SetStatus(fileInArchive);
}

void ZipJobCallback::OnBegin(uint64_t total) {
    ArchiveActionCallback::OnBegin(total);
    m_record.board.SetItem(0);
    m_record.board.SetOverall(m_low);
}

bool ZipJobCallback::OnProgress(uint64_t amount) {
    ArchiveActionCallback::OnProgress(amount);
    // A total of zero gives no share to compute; the bars then stay put until CallbackEnd fills
    // them.
    if (m_uTotalToProcess > 0) {
        // With a band of 200 to 600 and 50 of 200 processed, share is 0.25: the upper bar gets
        // 250, the lower 300.
        const double share = static_cast<double>(m_uProcessed) / static_cast<double>(m_uTotalToProcess);
        m_record.board.SetItem(static_cast<int>(share * 1000));
        m_record.board.SetOverall(m_low + static_cast<int>(share * (m_high - m_low)));
    }
    return !m_record.IsCancelled();
}

void ZipJobCallback::CallbackEnd() {
    m_record.board.SetItem(1000);
    m_record.board.SetOverall(m_high);
}

ZipCallbacksInstalled::ZipCallbacksInstalled(ZipWorkerRecord& record, ZipJobCallback* progress,
                                             ZipJobVolumeCallback* volumes)
    : m_record(record) {
    m_record.archive.ArchiveSetProgressCallback(progress, platform::cbAll);
    m_record.archive.ArchiveSetVolumeCallback(volumes, 3);
}

ZipCallbacksInstalled::~ZipCallbacksInstalled() {
    m_record.archive.ArchiveSetProgressCallback(nullptr);
    m_record.archive.ArchiveSetVolumeCallback(nullptr);
}

bool ZipJobVolumeCallback::OnVolume(uint64_t) { return m_prompts.AskVolume(m_uVolumeNeeded); }

}  // namespace restore
