// The naming of the restored files: each is named only once its data are on the disk, a batch at
// a time, and the restore says it is complete only once the names are on the disk too.

#include <algorithm>

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "engine/restore/CZkBkDiskReadThread.h"

platform::NamingBatches::Bounds CZkBkDiskReadThread::NamingBounds() const {
    // the batches' own bounds (NamingBatches::Bounds), unless the request sets their size
    platform::NamingBatches::Bounds bounds;
    if (m_request.namingBatch != 0) {
        bounds.files = m_request.namingBatch;
        bounds.most = m_request.namingBatch;
    }
    return bounds;
}

void CZkBkDiskReadThread::TellNamingFailures() {
    if (!m_naming)
        return;
    for (const platform::NamingBatches::Failure& failure : m_naming->TakeFailures()) {
        --m_counts.restored;  // counted when it was written
        m_counts.bytes -= std::min(m_counts.bytes, failure.bytes);
        FileFailed(failure.path, common::SpanishErrorText(failure.error));
    }
}

void CZkBkDiskReadThread::EndNaming(bool quietly) {
    const platform::Status flushed = m_naming->Finish();
    TellNamingFailures();
    m_naming = nullptr;
    if (!flushed && !quietly)
        Fail(common::FormatText("Los archivos restaurados no se pudieron escribir en el disco: %s",
                                common::SpanishErrorText(flushed.GetError()).c_str()));
}
