#include "platform/core/TempFiles.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <random>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

#include "platform/core/DirectoryReader.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"

namespace platform {

namespace {

constexpr std::string_view kMark = ".qbtmp-";
constexpr size_t kBootTagSize = 8;
constexpr size_t kRandomSize = 6;  // mkstemp's XXXXXX
// The boot tag of a process that could not read the boot id (no /proc): it tells no boot apart.
constexpr std::string_view kUnknownBoot = "00000000";
// The start of a process that could not read it (no /proc): it tells no process apart.
constexpr std::string_view kUnknownStart = "0";

// The start of a process in clock ticks since boot (field 22 of /proc/<pid>/stat); 0 when the
// process cannot be read, with errno saying why (ENOENT: there is no such process).
uint64_t StartTicks(const std::string& pid) {
    const Result<std::string> stat = ReadWholeFile("/proc/" + pid + "/stat");
    if (!stat) {
        errno = stat.GetError().SystemCode() ? stat.GetError().SystemCode() : EIO;
        return 0;
    }
    // The command name in parentheses may hold spaces and ')': the fields follow the last ')'.
    const size_t close = stat->rfind(')');
    if (close == std::string::npos) {
        errno = EIO;
        return 0;
    }
    std::string_view rest = std::string_view(*stat).substr(close + 1);
    for (int field = 3; field < 22; ++field) {
        const size_t space = rest.find(' ', 1);
        if (space == std::string_view::npos) {
            errno = EIO;
            return 0;
        }
        rest.remove_prefix(space);
    }
    rest.remove_prefix(1);
    uint64_t ticks = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), ticks);
    if (ticks == 0)
        errno = EIO;
    return ticks;
}

// The first characters of the boot id: the same for every process of this boot of this machine.
const std::string& BootTag() {
    static const std::string tag = [] {
        const Result<std::string> id = ReadWholeFile("/proc/sys/kernel/random/boot_id");
        std::string text;
        for (const char c : id ? *id : std::string())
            if (std::isxdigit(static_cast<unsigned char>(c)) && text.size() < kBootTagSize)
                text += c;
        return text.size() == kBootTagSize ? text : std::string(kUnknownBoot);
    }();
    return tag;
}

// Set in the child of a fork, whose process id differs: its owner tag is made anew. (Asking the
// system for the process id at every temporary name was a system call per file restored.)
std::atomic<bool> g_ownerTagStale{true};

void MarkOwnerTagStale() { g_ownerTagStale.store(true); }

// "<boot>-<pid>-<start>" of this process; read again after a fork, where the process changed.
std::string OwnerTag() {
    static std::mutex mutex;
    static std::string tag;
    static const int atFork = pthread_atfork(nullptr, nullptr, MarkOwnerTagStale);
    (void)atFork;
    std::lock_guard lock(mutex);
    if (g_ownerTagStale.exchange(false)) {
        const pid_t pid = getpid();
        tag = BootTag() + "-" + std::to_string(pid) + "-" + std::to_string(StartTicks(std::to_string(pid)));
    }
    return tag;
}

// When this boot of the system began, in seconds since 1970.
int64_t BootEpoch() {
    timespec now {}, sinceBoot {};
    clock_gettime(CLOCK_REALTIME, &now);
    clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
    return static_cast<int64_t>(now.tv_sec - sinceBoot.tv_sec);
}

bool AllDigits(std::string_view text, size_t maxSize) {
    if (text.empty() || text.size() > maxSize)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

struct Owner {
    std::string boot;
    std::string pid;
    std::string start;
};

// "<boot>-<pid>-<start>" into its parts; false when the text is not of that form.
bool ParseOwnerTag(std::string_view tag, Owner& owner) {
    std::string_view parts[3];
    for (int i = 0; i < 2; ++i) {
        const size_t dash = tag.find('-');
        if (dash == std::string_view::npos)
            return false;
        parts[i] = tag.substr(0, dash);
        tag.remove_prefix(dash + 1);
    }
    parts[2] = tag;
    if (parts[0].size() != kBootTagSize || !AllDigits(parts[1], 10) || !AllDigits(parts[2], 20))
        return false;
    for (const char c : parts[0])
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    owner = {std::string(parts[0]), std::string(parts[1]), std::string(parts[2])};
    return true;
}

// The writer named in a temporary file's name; false when the name is not one of ours.
bool ParseOwner(std::string_view name, Owner& owner) {
    const size_t mark = name.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    const std::string_view rest = name.substr(mark + kMark.size());
    const size_t dash = rest.rfind('-');
    if (dash == std::string_view::npos || rest.size() - dash - 1 != kRandomSize)
        return false;
    for (const char c : rest.substr(dash + 1))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return ParseOwnerTag(rest.substr(0, dash), owner);
}

bool OwnerGone(const Owner& owner, bool otherBootGone) {
    // A tag written without /proc, or read without it, tells no boot: the process table decides as
    // for this boot's (a process of that id alive here keeps the file, whatever boot wrote it).
    const bool bootsTold = owner.boot != kUnknownBoot && BootTag() != kUnknownBoot;
    if (bootsTold && owner.boot != BootTag())
        return otherBootGone;
    if (owner.start != kUnknownStart) {
        const uint64_t start = StartTicks(owner.pid);
        if (start != 0)
            return std::to_string(start) != owner.start;  // the id went to a process started later
    }
    // No process of that id, or /proc hides it (or is not there): the process table tells.
    pid_t pid = 0;
    std::from_chars(owner.pid.data(), owner.pid.data() + owner.pid.size(), pid);
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string ProcessOwnerTag() { return OwnerTag(); }

bool IsProcessOwnerGone(std::string_view tag, bool otherBootGone) {
    Owner owner;
    return ParseOwnerTag(tag, owner) && OwnerGone(owner, otherBootGone);
}

std::string TempFilePattern(const std::string& path) {
    const std::string tail = std::string(kMark) + OwnerTag() + "-" + std::string(kRandomSize, 'X');
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t room = NAME_MAX - tail.size();
    return (path.size() - nameStart > room ? path.substr(0, nameStart + room) : path) + tail;
}

std::string TempNameFor(const std::string& name) {
    static thread_local std::mt19937 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string tempName = TempFilePattern(name);
    size_t x = tempName.size();
    while (x > 0 && tempName[x - 1] == 'X')
        --x;
    for (size_t i = x; i < tempName.size(); ++i)
        tempName[i] = kLetters[random() % (sizeof kLetters - 1)];
    return tempName;
}

UniqueFd MakeTempFileIn(const UniqueFd& folder, const std::string& name, std::string& tempName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = TempNameFor(name);
        UniqueFd fd(openat(folder.Get(), tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return UniqueFd();
}

bool IsTempFileName(const std::string& name) {
    Owner owner;
    return ParseOwner(name, owner);
}

Result<size_t> RemoveStaleItems(const std::string& folder,
                                const std::function<bool(const DirectoryItem&, const std::string&)>& stale,
                                const std::function<Status(const std::string&)>& remove) {
    DirectoryReader reader;
    if (!reader.Open(folder, DirectoryReader::Detail::KindOnly)) {
        if (reader.GetError().SystemCode() == ENOENT)
            return size_t{0};
        return reader.GetError();
    }
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    size_t removed = 0;
    Error first;
    for (DirectoryItem item; reader.Next(item);) {
        const std::string path = prefix + item.name;
        if (!stale(item, path))
            continue;
        if (const Status gone = remove(path); gone)
            ++removed;
        else if (gone.GetError().SystemCode() != ENOENT && !first.IsSet())
            first = gone.GetError();
    }
    if (!first.IsSet() && reader.GetError().IsSet())
        first = reader.GetError();
    if (first.IsSet())
        return first;
    return removed;
}

Result<size_t> SweepFolders(const std::vector<std::string>& folders,
                            const std::function<Result<size_t>(const std::string&)>& sweep) {
    size_t removed = 0;
    Error first;
    for (const std::string& folder : folders) {
        const Result<size_t> swept = sweep(folder);
        if (swept)
            removed += *swept;
        else if (!first.IsSet())
            first = swept.GetError();
    }
    if (first.IsSet())
        return first;
    return removed;
}

namespace {

// What a sweep may take: a regular file or a folder (never a link) of this user, or of anyone where
// this process may give files away (root gives a file its owner before its name, so its temporary
// is already the owner's: the name's tag, not the owner, says whose it is), its writer gone. A file
// of another boot may be of another machine sharing the folder, which writes to it now and then.
bool LeftBy(const Owner& owner, bool fileOrFolder, uint32_t uid, int64_t mtimeSeconds) {
    return fileOrFolder && (uid == geteuid() || MayGiveFilesAway()) && OwnerGone(owner, mtimeSeconds < BootEpoch());
}

bool IsFileLeftBy(const Owner& owner, const std::string& path) {
    const Result<PathInfo> info = QueryPath(path, Links::NoFollow);
    return info && LeftBy(owner, info->kind == PathInfo::Kind::File, info->owner, info->mtimeSeconds);
}

// Whether the folder `name` of the folder open on `folder` holds nothing; a link there is no folder.
bool IsEmptyFolderAt(int folder, const std::string& name) {
    UniqueFd fd(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return false;
    DirectoryReader reader;
    DirectoryItem item;
    return reader.Open(std::move(fd), name, DirectoryReader::Detail::KindOnly) && !reader.Next(item) &&
           !reader.GetError().IsSet();
}

// How the item `name` of the folder open on `folder` is to be removed, looked at there and never
// through a link: a file left by `owner`, or a folder made under a temporary name and never named
// (left by `owner` and empty: its removal refuses anything else). Nothing: not to be removed.
std::optional<int> RemovalOf(int folder, const std::string& name, const Owner& owner) {
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    const bool isFolder = S_ISDIR(st.st_mode);
    if (!LeftBy(owner, S_ISREG(st.st_mode) || isFolder, st.st_uid, st.st_mtim.tv_sec) ||
        (isFolder && !IsEmptyFolderAt(folder, name)))
        return std::nullopt;
    return isFolder ? AT_REMOVEDIR : 0;
}

}  // namespace

bool IsLeftByEndedProcess(std::string_view tag, const std::string& path) {
    Owner owner;
    return ParseOwnerTag(tag, owner) && IsFileLeftBy(owner, path);
}

Result<size_t> RemoveStaleTempFilesIn(int folder, const std::string& path) {
    UniqueFd listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return Error::FromErrno("listing", path);
    DirectoryReader reader;
    if (!reader.Open(std::move(listing), path, DirectoryReader::Detail::KindOnly))
        return reader.GetError();
    const std::string prefix = path.ends_with('/') ? path : path + "/";
    size_t removed = 0;
    Error first;
    for (DirectoryItem item; reader.Next(item);) {
        Owner owner;
        if (!ParseOwner(item.name, owner))
            continue;
        const std::optional<int> removal = RemovalOf(folder, item.name, owner);
        if (!removal)
            continue;
        if (unlinkat(folder, item.name.c_str(), *removal) == 0) {
            ++removed;
            continue;
        }
        // gone meanwhile, or no longer what was looked at (a live writer's): no failure
        const int error = errno;
        if (error != ENOENT && error != EISDIR && error != ENOTDIR && !first.IsSet())
            first = Error("deleting", prefix + item.name, error);
    }
    if (!first.IsSet() && reader.GetError().IsSet())
        first = reader.GetError();
    if (first.IsSet())
        return first;
    return removed;
}

namespace {

// The folder `name` relative to `at` (AT_FDCWD: a path), opened to be swept with `flags` added; no
// descriptor and no error where it is gone or, opened with O_NOFOLLOW, no longer a folder.
Result<UniqueFd> OpenToSweep(int at, const std::string& name, const std::string& path, int flags) {
    UniqueFd fd(openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
    if (!fd && errno != ENOENT && !((flags & O_NOFOLLOW) != 0 && (errno == ELOOP || errno == ENOTDIR)))
        return Error::FromErrno("listing", path);
    return fd;
}

}  // namespace

Result<size_t> RemoveStaleTempFiles(const std::string& folder) {
    const Result<UniqueFd> fd = OpenToSweep(AT_FDCWD, folder, folder, 0);
    if (!fd)
        return fd.GetError();
    return fd->IsOpen() ? RemoveStaleTempFilesIn(fd->Get(), folder) : Result<size_t>(size_t{0});
}

Result<size_t> RemoveStaleTempFilesWithSubfolders(const std::string& folder) {
    const Result<UniqueFd> fd = OpenToSweep(AT_FDCWD, folder, folder, 0);
    if (!fd || !fd->IsOpen())
        return fd ? Result<size_t>(size_t{0}) : Result<size_t>(fd.GetError());
    std::vector<std::string> names = {""};  // "": the folder itself
    DirectoryReader reader;
    if (reader.Open(UniqueFd(openat(fd->Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), folder,
                    DirectoryReader::Detail::KindOnly)) {
        for (DirectoryItem item; reader.Next(item);)
            if (item.kind == DirectoryItem::Kind::Directory && !item.isLink)
                names.push_back(item.name);
    }
    return SweepFolders(names, [&](const std::string& name) -> Result<size_t> {
        if (name.empty())
            return RemoveStaleTempFilesIn(fd->Get(), folder);
        const std::string path = folder + "/" + name;
        const Result<UniqueFd> inner = OpenToSweep(fd->Get(), name, path, O_NOFOLLOW);
        if (!inner)
            return inner.GetError();
        return inner->IsOpen() ? RemoveStaleTempFilesIn(inner->Get(), path) : Result<size_t>(size_t{0});
    });
}

void RemoveStaleTempFilesOnce(int folder, const std::string& path, FileIdentity identity) {
    // Bounded: a long extraction saves into thousands of folders; a folder swept twice costs a listing.
    constexpr size_t kRemembered = 4096;
    // A folder is known by what it is as well as by its path: a path may name another folder by
    // now, and a folder removed leaves its number to the next one made.
    using Known = std::tuple<std::string, uint64_t, uint64_t>;
    static std::mutex mutex;
    static std::set<Known> swept;
    struct stat st {};
    if (!identity.IsKnown()) {
        if (fstat(folder, &st) != 0)
            return;
        identity = IdentityOf(st);
    }
    {
        std::lock_guard lock(mutex);
        if (swept.size() >= kRemembered)
            swept.clear();
        if (!swept.insert(Known{path, identity.device, identity.inode}).second)
            return;
    }
    (void)RemoveStaleTempFilesIn(folder, path);
}

}  // namespace platform
