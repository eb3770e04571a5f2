#pragma once
// The tests' calls into the archive layer's reads (ArchiveObject.h): a call set from the test's
// thread and made on the thread that reads. Looked at through one flag alone while none is set, so
// that a read pays nothing for it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::zip {

class ZipTestHook {
public:
    using Call = std::function<void(const std::string& path)>;

    // null removes the call; a call under way ends with the one it began with.
    void Set(Call call);
    void Run(const std::string& path);

private:
    std::atomic<bool> m_set{false};
    std::mutex m_lock;
    std::shared_ptr<const Call> m_call;
};

// At the end of each read of a file being added (ArchiveSetFileReadHook).
ZipTestHook& FileReadHook();
// Before each read of an archive's bytes (ArchiveSetArchiveReadHook).
ZipTestHook& ArchiveReadHook();

}  // namespace platform::zip
