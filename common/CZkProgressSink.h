#pragma once
// The interface through which long work (loading and scanning catalogues, restoring, browsing
// archives) tells its owner how far it got and asks whether it should stop. Every operation is called
// on the working thread; the defaults report nothing and never stop.

#include <cstdint>
#include <string>

class CZkProgressSink {
public:
    // Codes of Notify.
    static constexpr int kStageStart = 0;  // value: number of steps; text: the stage text
    static constexpr int kStep = 1;        // value: position
    static constexpr int kStageEnd = 2;
    static constexpr int kPartCount = 3;   // value: number of parts
    static constexpr int kRestart = 4;     // value: total

    CZkProgressSink() = default;
    CZkProgressSink(const CZkProgressSink&) = default;
    CZkProgressSink& operator=(const CZkProgressSink&) = default;
    virtual ~CZkProgressSink() = default;

    virtual void Notify(int code, const std::string& text, int value);
    virtual void SetText(int kind, const std::string& text);
    // Nonzero: stop the work.
    virtual uint8_t IsCancelled();
};

namespace common {

// The cancellation test of every long loop: waits here while the calling thread is paused, and is
// true when that thread was asked to cancel or when the sink (may be null) says stop.
bool PollCancel(CZkProgressSink* sink);

}  // namespace common

// The progress interface of work that goes file by file (a restore, an archive browse): the same
// notices, and each item's path before it is processed.
class CZkProgressSinkEx : public CZkProgressSink {
public:
    // False: stop the work at this item.
    virtual bool OnFile(const std::string& path);
};
