#include "engine/run/CZkBkZipProgressCallback.h"

#include "engine/worker/CZkBkProgressSink.h"

void CZkBkZipProgressCallback::OnBegin(uint64_t total) {
    ArchiveActionCallback::OnBegin(total);
    if (!m_sink)
        return;
    // Compressing did not make the entry smaller and the layer stores it again: still the same file,
    // so that the stages begun stay a count of files.
    if (m_iType == platform::cbAddStore) {
        m_sink->RestartStage(static_cast<int64_t>(total));
        return;
    }
    m_sink->SetText(CZkBkByteProgressSink::kStageStart, m_szFileInZip);
    m_sink->Notify(CZkBkByteProgressSink::kStageStart, m_szFileInZip, static_cast<int64_t>(total));
}

bool CZkBkZipProgressCallback::OnProgress(uint64_t amount) {
    ArchiveActionCallback::OnProgress(amount);
    if (!m_sink)
        return true;
    // The layer reports at most a few megabytes per step; the sink has always taken the low 32
    // bits as a signed number.
    m_sink->Notify(CZkBkByteProgressSink::kStep, std::string(),
                   static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(amount))));
    return !m_sink->IsCancelled();
}
