#include "platform/core/NamedLock.h"

#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Places.h"
#include "platform/core/TextParts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Where a lock file lies: a folder reached by its path, or (`folder` set) the folder held open,
// the file opened by its name relative to it; `path` names the folder.
struct LockPlace {
    std::string path;
    std::shared_ptr<const UniqueFd> folder;
};

std::mutex fallbackLock;
HeldFolder fallback;  // guarded by fallbackLock

std::string PrivateFolderName() { return "QuentoBackup-locks-" + std::to_string(geteuid()); }

// A folder only this user can use: anyone else's file of the same name there could hold or block
// our locks.
std::string PrivateFolderIn(const std::string& parent) {
    const std::string folder = parent + "/" + PrivateFolderName();
    mkdir(folder.c_str(), 0700);
    return IsOwnFolder(folder, true) ? folder : std::string();
}

HeldFolder HeldFallback() {
    std::lock_guard lock(fallbackLock);
    return fallback;
}

LockPlace LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && IsOwnFolder(runtime, true))
        return {runtime, nullptr};
    // The shared temporary folder is everybody's: the locks go into a folder of our own there,
    // or into the program home when someone else took that name first.
    if (std::string folder = PrivateFolderIn(TempFolder()); !folder.empty())
        return {std::move(folder), nullptr};
    if (const HeldFolder held = HeldFallback(); held.IsOpen())
        return {held.Path(), held.Descriptor()};
    (void)MakeFolders(ProgramHome());  // the lock file's open tells
    std::string folder = PrivateFolderIn(ProgramHome());
    return {folder.empty() ? ProgramHome() : std::move(folder), nullptr};
}

// The lock file's name for a lock's name (LockFilePathFor).
std::string LockFileName(const std::string& name) {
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
    return "QuentoBackup-" + encoded + ".lock";
}

// The lock file `path` opened as `flags` ask: by its name `fileName` in `folder` when that is held,
// else by its path.
UniqueFd OpenLockFile(const std::shared_ptr<const UniqueFd>& folder, const std::string& path,
                      const std::string& fileName, int flags) {
    if (folder)
        return UniqueFd(openat(folder->Get(), fileName.c_str(), flags, 0600));
    return UniqueFd(open(path.c_str(), flags, 0600));
}

}  // namespace

void NamedLock::HoldFallbackIn(const HeldFolder& home) {
    Result<HeldFolder> locks = home.OpenPrivateIn(PrivateFolderName());
    std::lock_guard lock(fallbackLock);
    fallback = locks ? std::move(*locks) : home;
}

void NamedLock::LetGoOfFallback() {
    std::lock_guard lock(fallbackLock);
    fallback = {};
}

std::string NamedLock::LockFilePathFor(const std::string& name) { return LockFolder().path + "/" + LockFileName(name); }

bool NamedLock::IsHeld(const std::string& name) {
    // A holder made the file; a probe makes none (a probe run for every user would leave one each).
    const LockPlace place = LockFolder();
    const std::string fileName = LockFileName(name);
    const UniqueFd fd = OpenLockFile(place.folder, place.path + "/" + fileName, fileName, O_RDWR | O_CLOEXEC);
    if (!fd)
        return errno != ENOENT;
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return true;
    flock(fd.Get(), LOCK_UN);
    return false;
}

NamedLock::NamedLock(const std::string& name) : m_name(name), m_fileName(LockFileName(name)) {
    const LockPlace place = LockFolder();
    m_path = place.path + "/" + m_fileName;
    m_folder = place.folder;
}

NamedLock::~NamedLock() { Unlock(); }

bool NamedLock::Open() {
    if (!m_fd)
        m_fd = OpenLockFile(m_folder, m_path, m_fileName, O_RDWR | O_CREAT | O_CLOEXEC);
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
