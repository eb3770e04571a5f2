#pragma once
// The progress sinks of the archive windows' jobs, one per window: the archive layer's progress of
// the file in hand goes into the upper bar and the job's band of the lower bar, the entry's name
// into the status line, and the layer is told to stop while the window asks for one. The two
// windows' sinks differ in the caption of the questions about a row and in how often a job shows
// the row it has reached. A sink is itself the archive layer's action callback, in place of
// CZkBkZipViewerCallback and CZkBkZipBrowserCallback, which passed the layer's calls on to it.

#include <memory>

#include "platform/zip/ArchiveCallback.h"
#include "engine/archives/ZipJob.h"

namespace engine {

struct ZipWorkerRecord;

class ZipWindowSink : public platform::ArchiveActionCallback {
public:
    // The part of the lower bar (0-1000) that the next row covers.
    void SetBand(int low, int high);
    // The caption of the job's questions about one row ("Can't extract file ... Continue?").
    const char* Caption() const { return m_caption; }
    // True at most once per the window's period, counted from the job's start: time to show the
    // row the job has reached in the upper bar.
    bool RowPositionDue() { return m_rowShown.Due(); }

    void Init(const std::string& fileInArchive, const std::string& externalFile) override;
    void OnBegin(uint64_t total) override;
    bool OnProgress(uint64_t amount) override;
    void CallbackEnd() override;

protected:
    ZipWindowSink(ZipWorkerRecord& record, const char* caption, int rowPeriodMs);

private:
    ZipWorkerRecord& m_record;
    const char* m_caption;
    ZipThrottle m_rowShown;
    int m_low = 0;
    int m_high = 1000;
};

// The ZIP viewer's.
class CZkBkZipViewerSink final : public ZipWindowSink {
public:
    explicit CZkBkZipViewerSink(ZipWorkerRecord& record) : ZipWindowSink(record, kViewerCaption, 250) {}
};

// The ZIP browser's.
class CZkBkZipBrowserSink final : public ZipWindowSink {
public:
    explicit CZkBkZipBrowserSink(ZipWorkerRecord& record) : ZipWindowSink(record, kBrowserCaption, 100) {}
};

// The sink of the window the record serves.
std::unique_ptr<ZipWindowSink> MakeWindowSink(ZipWorkerRecord& record);

}  // namespace engine
