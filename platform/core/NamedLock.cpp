#include "platform/core/NamedLock.h"

#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Places.h"
#include "platform/core/TextParts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// A folder only this user can use: anyone else's file of the same name there could hold or block
// our locks.
std::string PrivateFolderIn(const std::string& parent) {
    const std::string folder = parent + "/QuentoBackup-locks-" + std::to_string(geteuid());
    mkdir(folder.c_str(), 0700);
    return IsOwnFolder(folder, true) ? folder : std::string();
}

std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && IsOwnFolder(runtime, true))
        return runtime;
    // The shared temporary folder is everybody's: the locks go into a folder of our own there,
    // or into the program home when someone else took that name first.
    std::string folder = PrivateFolderIn(TempFolder());
    if (folder.empty()) {
        (void)MakeFolders(ProgramHome());  // the lock file's open tells
        folder = PrivateFolderIn(ProgramHome());
    }
    return folder.empty() ? ProgramHome() : folder;
}

}  // namespace

std::string NamedLock::LockFilePathFor(const std::string& name) {
    std::string encoded;
    for (unsigned char c : name) {
        if (c > 0x20 && c < 0x7F && c != '/' && c != '%') {
            encoded += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += hex;
        }
    }
    constexpr size_t kMaxName = 180;
    if (encoded.size() > kMaxName) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(TextHash(name)));
        encoded = encoded.substr(encoded.size() - kMaxName) + hash;
    }
    return LockFolder() + "/QuentoBackup-" + encoded + ".lock";
}

bool NamedLock::IsHeld(const std::string& name) {
    // A holder made the file; a probe makes none (a probe run for every user would leave one each).
    const UniqueFd fd(open(LockFilePathFor(name).c_str(), O_RDWR | O_CLOEXEC));
    if (!fd)
        return errno != ENOENT;
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return true;
    flock(fd.Get(), LOCK_UN);
    return false;
}

NamedLock::NamedLock(const std::string& name) : m_name(name), m_path(LockFilePathFor(name)) {}

NamedLock::~NamedLock() { Unlock(); }

bool NamedLock::Open() {
    if (!m_fd)
        m_fd.Reset(open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    return m_fd.IsOpen();
}

WaitResult NamedLock::Lock(uint32_t timeoutMs) {
    if (m_locked)
        return WaitResult::Signalled;
    if (!Open())
        return WaitResult::TimedOut;
    // flock has no time-out: poll with a short, growing pause.
    const Deadline deadline(timeoutMs);
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            m_locked = true;
            return WaitResult::Signalled;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return WaitResult::TimedOut;
        if (deadline.Passed())
            return WaitResult::TimedOut;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(10))
            pause *= 2;
    }
}

void NamedLock::Unlock() {
    if (m_locked) {
        flock(m_fd.Get(), LOCK_UN);
        m_locked = false;
    }
}

}  // namespace platform
