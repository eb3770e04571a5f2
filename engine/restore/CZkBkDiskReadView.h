#pragma once
// Where a restore shows itself: its status text, the two bars, each file it could not bring back
// and its end. The restore dialog implements it by queued calls into its window; a restore without
// windows prints or keeps what it hears. Every call comes from the restore's thread; the defaults
// show nothing.

#include <cstdint>
#include <string>

class CZkBkDiskReadView {
public:
    virtual ~CZkBkDiskReadView() = default;

    virtual void SetStatus(const std::string& /*text*/) {}
    // The overall bar, 0 to 1000.
    virtual void SetOverall(int /*perMille*/) {}
    // The item bar: position within range (bytes of the current file).
    virtual void SetStep(uint64_t /*position*/, uint64_t /*range*/) {}
    // A file that was not brought back: its path (or the name it had in the archive) and why.
    virtual void FileFailed(const std::string& /*path*/, const std::string& /*reason*/) {}
    // The restore ended: errors when its result is not success or a file was not brought back;
    // endValue 1 when it reached its clean-up, else 2.
    virtual void Finished(bool /*errors*/, int /*endValue*/) {}
};
