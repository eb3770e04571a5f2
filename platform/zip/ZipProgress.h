#pragma once
// One action's progress reports to the caller's callback, and the pause checkpoint of every
// buffer the action handles.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zip/ArchiveCallback.h"

namespace platform::zip {

class ZipProgress {
public:
    // callback may be null; it hears the action only when kind is in mask.
    ZipProgress(ArchiveActionCallback* callback, uint32_t mask, uint32_t kind, const std::string& name,
                const std::string& path, uint64_t total);
    // Only records each step's amount (no callback, no checkpoint): an action done ahead on
    // another thread, whose steps the caller's thread replays later through a real one.
    explicit ZipProgress(std::vector<uint64_t>& recorded) : m_callback(nullptr), m_recorded(&recorded) {}
    // One buffer (or entry) of amount units done. Throws CZipException abortedAction when the
    // callback says stop.
    void Step(uint64_t amount);
    // Reports what is left and ends the action.
    void End();

private:
    void Report();

    ArchiveActionCallback* m_callback;
    std::vector<uint64_t>* m_recorded = nullptr;
    int m_step = 64;
    int m_buffers = 0;
    uint64_t m_pending = 0;
};

}  // namespace platform::zip
