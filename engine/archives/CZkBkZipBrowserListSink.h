#pragma once
// The ZIP browser's sink while it reads a backup's file list: the list's progress goes into the
// upper bar of the job's progress window under the stage's heading, and the reading stops while
// the window asks for a stop.

#include <string>

#include "common/CZkProgressSink.h"

namespace engine {
struct ZipWorkerRecord;
}

class CZkBkZipBrowserListSink : public CZkProgressSink {
public:
    CZkBkZipBrowserListSink(engine::ZipWorkerRecord& record, std::string heading);

    void Notify(int code, const std::string& text, int value) override;
    uint8_t IsCancelled() override;

private:
    engine::ZipWorkerRecord& m_record;
    std::string m_heading;
    int m_total = 0;
};
