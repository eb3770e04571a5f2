// The naming of the restored files: each is named only once its data are on the disk, a batch at
// a time, and the restore says it is complete only once the names are on the disk too.

#include <algorithm>

#include "common/FormatText.h"
#include "engine/restore/CZkBkDiskReadThread.h"

namespace {

// A batch's flush (syncfs) costs about the same however few files it holds, and it runs beside the
// writing of the next batch: batches large enough that the flushes keep up with the writing (a few
// thousand small files are written in a tenth of a second), small enough that the files held
// unnamed, two batches at most, stay within the descriptors and the memory a restore may take, and
// that a slow disk shows names coming at least twice a second.
constexpr size_t kNamedTogether = 4096;
constexpr uint64_t kBytesNamedTogether = uint64_t{256} << 20;
constexpr std::chrono::milliseconds kNamingAge{500};

}  // namespace

platform::NamingBatches::Bounds CZkBkDiskReadThread::NamingBounds() const {
    platform::NamingBatches::Bounds bounds;
    bounds.files = m_request.namingBatch != 0 ? m_request.namingBatch : kNamedTogether;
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
        FileFailed(failure.path, failure.error.Text());
    }
}

void CZkBkDiskReadThread::EndNaming(bool quietly) {
    const platform::Status flushed = m_naming->Finish();
    TellNamingFailures();
    m_naming = nullptr;
    if (!flushed && !quietly)
        Fail(common::FormatText("The restored files could not be written to the disk: %s",
                                flushed.GetError().Text().c_str()));
}
