// The naming of the restored files: each is named only once its data are on the disk, a batch at
// a time, and the restore says it is complete only once the names are on the disk too.

#include <algorithm>

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "engine/restore/CZkBkDiskReadThread.h"

namespace {

// A batch's flush (syncfs) costs about the same however few files it holds, and it runs beside the
// writing of the next batch. A batch goes to the naming helper once it holds a few thousand files
// (a tenth to half a second of small files) or is half a second old, so that names come steadily;
// while the helper still flushes the last one it grows, so that a slow disk flushes more files at
// once rather than holding the writer back, up to a bound that keeps the files held unnamed (three
// batches at most: the one filling, the one flushed and the one named) within the memory and the
// descriptors a restore may take.
constexpr size_t kNamedTogether = 4096;
constexpr size_t kMostNamedTogether = 16384;
constexpr uint64_t kBytesNamedTogether = uint64_t{256} << 20;
constexpr std::chrono::milliseconds kNamingAge{500};

}  // namespace

platform::NamingBatches::Bounds CZkBkDiskReadThread::NamingBounds() const {
    platform::NamingBatches::Bounds bounds;
    bounds.files = m_request.namingBatch != 0 ? m_request.namingBatch : kNamedTogether;
    bounds.most = m_request.namingBatch != 0 ? m_request.namingBatch : kMostNamedTogether;
    bounds.bytes = kBytesNamedTogether;
    bounds.age = kNamingAge;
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
