#include "platform/core/NamingBatches.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/core/FileIdentity.h"
#include "platform/core/Flush.h"
#include "platform/core/ManyAtOnce.h"
#include "platform/core/NamesToFlush.h"
#include "platform/core/NamingShares.h"
#include "platform/core/OpenFileLimit.h"
#include "platform/core/RootFolder.h"
#include "platform/core/TextParts.h"
#include "platform/core/Thread.h"

namespace platform {

namespace {

// A batch of kFilesToShare files or more (NamingShares.h) is named in shares of its folders side by
// side (Bounds::namingShares): three where the process has kCoresToShare cores or more.
constexpr size_t kNamingShares = 3;
constexpr unsigned kCoresToShare = 4;
// The flushes of single files (and of the folders named in) in flight at once where a file
// system's flush may not reach the disk: enough for a FUSE server's threads and the disk below to
// take many in one commit. They take no descriptor more: each file holds its own until then, and
// each folder flushed had a file named whose own was closed.
constexpr size_t kFlushesAtOnce = 64;
// The soft limit is raised this far (or to the hard limit).
constexpr size_t kOpenFilesWanted = size_t{1} << 20;

std::string FolderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The soft limit of open files raised first: each file waiting for its name holds descriptors.
size_t FreeOnceRaised() {
    (void)OpenFileLimit(kOpenFilesWanted);
    return platform::FreeDescriptors();
}

// The folder each of the files is named in (NamingShares.h), known by what its folder held is.
std::vector<NamedFolder> FoldersOf(const std::vector<AtomicFile>& files) {
    std::vector<NamedFolder> folders;
    folders.reserve(files.size());
    for (const AtomicFile& file : files) {
        const std::shared_ptr<const TargetFolder>& folder = file.Folder();
        if (!folder || !folder->IsOpen())
            folders.push_back(NamedFolder::ByPathOf(file.Path()));
        else if (folder->Identity().IsKnown())
            folders.push_back(NamedFolder::ByIdentity(folder->Identity().device, folder->Identity().inode));
        else
            folders.push_back(NamedFolder::ByDescriptor(folder.get()));
    }
    return folders;
}

// The name each of the files is given (the last part of its path).
std::vector<std::string_view> NamesOf(const std::vector<AtomicFile>& files) {
    std::vector<std::string_view> names;
    names.reserve(files.size());
    for (const AtomicFile& file : files) {
        const std::string_view path = file.Path();
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
}

}  // namespace

NamingBatches::NamingBatches(Bounds bounds) : m_bounds(bounds), m_budget(FreeOnceRaised()) {
    m_namingShares = bounds.namingShares > 0           ? bounds.namingShares
                     : UsableCores() >= kCoresToShare ? kNamingShares
                                                      : 1;
    m_flusher = std::thread([this] { Flush(); });
    m_namer = std::thread([this] { Work(); });
}

NamingBatches::~NamingBatches() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_done.notify_all();
    m_flusher.join();
    m_namer.join();
}

uint64_t NamingBatches::Batches() const {
    std::lock_guard lock(m_mutex);
    return m_batches;
}

size_t NamingBatches::FreeDescriptors() const {
    return m_budget.Free();
}

void NamingBatches::Add(AtomicFile file, uint64_t bytes) {
    Batch& batch = m_filling;
    if (batch.files.empty()) {
        batch.begun = std::chrono::steady_clock::now();
        batch.room = m_budget.RoomForBatch();
    }
    const uint64_t device = DeviceOf(file);
    if (!batch.fileSystems.contains(device)) {
        // its own descriptor: the file's goes once it is named (where none is free, the batch's
        // files are flushed through their own: FlushedThrough)
        UniqueFd own(fcntl(file.FileSystemDescriptor().Get(), F_DUPFD_CLOEXEC, 0));
        batch.fileSystems.emplace(device, FileSystem{std::move(own), FolderPart(file.Path())});
    }
    batch.devices.push_back(device);
    batch.sizes.push_back(bytes);
    batch.bytes += bytes;
    batch.files.push_back(std::move(file));
    m_budget.Take(1);
    std::unique_lock lock(m_mutex);
    if (Full(batch) || (!m_handed && Ready(batch)))
        HandOn(lock);
    if (!m_budget.RoomForAnother()) {
        // no room for the next file: the files held are named first, their descriptors closed,
        // until there is room for one
        if (!m_filling.files.empty())
            HandOn(lock);
        WriterWaits(lock, [this] { return m_budget.RoomForAnother() || m_budget.NoneHeld(); });
    }
}

uint64_t NamingBatches::DeviceOf(const AtomicFile& file) {
    // a file lies on its folder's file system (made there without a name, or under a temporary one)
    if (const std::shared_ptr<const TargetFolder>& folder = file.Folder(); folder && folder->Identity().IsKnown())
        return folder->Device();
    struct stat st {};
    if (fstat(file.FileSystemDescriptor().Get(), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_dev);
}

bool NamingBatches::Full(const Batch& batch) const {
    return batch.files.size() >= std::min({m_bounds.most, batch.room}) || batch.bytes >= m_bounds.bytes;
}

bool NamingBatches::Ready(const Batch& batch) const {
    return batch.files.size() >= m_bounds.files || std::chrono::steady_clock::now() - batch.begun >= m_bounds.age;
}

void NamingBatches::SetGiveBack(std::function<void()> giveBack) {
    std::lock_guard lock(m_mutex);
    m_giveBack = std::move(giveBack);
}

template <class Until>
void NamingBatches::WriterWaits(std::unique_lock<std::mutex>& lock, Until until) {
    for (;;) {
        if (m_giveBackAsked) {
            // whatever the writer held of its own is closed by now; what its own helpers hold is
            // given back too, and the helpers short of descriptors look again before it goes on
            m_giveBackAsked = false;
            if (m_giveBack) {
                const std::function<void()> giveBack = m_giveBack;
                lock.unlock();
                giveBack();
                lock.lock();
            }
            ++m_givenBack;
            m_wake.notify_all();
        }
        const auto done = [&] { return until() && m_asking == 0; };
        if (done())
            return;
        m_done.wait(lock, [&] { return done() || m_giveBackAsked; });
    }
}

template <class Look>
auto NamingBatches::LookShort(Batch& batch, Look look) -> decltype(look()) {
    auto result = look();
    if (result || !IsWantOfDescriptors(result.GetError().SystemCode()))
        return result;
    std::unique_lock lock(m_mutex);
    for (auto& [device, fileSystem] : m_written)
        fileSystem.fd.Reset();
    for (auto& [device, fileSystem] : batch.fileSystems)
        fileSystem.fd.Reset();
    const uint64_t seen = m_givenBack;
    ++m_asking;
    m_giveBackAsked = true;
    m_done.notify_all();  // a writer waiting gives back at once
    m_wake.wait(lock, [&] { return m_stop || m_givenBack != seen; });
    if (!m_stop) {
        lock.unlock();
        result = look();  // while the writer waits for it
        lock.lock();
    }
    --m_asking;
    m_done.notify_all();
    return result;
}

void NamingBatches::HandOn(std::unique_lock<std::mutex>& lock) {
    WriterWaits(lock, [this] { return !m_handed; });
    m_handed = std::make_unique<Batch>(std::exchange(m_filling, Batch{}));
    m_flushed = false;
    ++m_batches;
    m_wake.notify_all();
}

void NamingBatches::NameAll() {
    std::unique_lock lock(m_mutex);
    if (!m_filling.files.empty())
        HandOn(lock);
    WriterWaits(lock, [this] { return !m_handed && !m_naming && m_budget.NoneHeld(); });
}

bool NamingBatches::GiveBackDescriptors() {
    bool held = !m_budget.NoneHeld();
    NameAll();
    std::lock_guard lock(m_mutex);
    for (auto& [device, fileSystem] : m_written) {
        held = held || fileSystem.fd.IsOpen();
        fileSystem.fd.Reset();
    }
    return held;
}

Status NamingBatches::Finish() {
    NameAll();
    std::map<uint64_t, FileSystem> written;
    {
        std::lock_guard lock(m_mutex);
        written.swap(m_written);
    }
    Status status;
    {
        std::lock_guard lock(m_mutex);
        if (m_unflushedNames.IsSet())
            status = std::exchange(m_unflushedNames, {});
    }
    for (const auto& [device, fileSystem] : written) {
        // every file named and closed: a descriptor is free to reach the file system of one whose
        // own could not be had
        Status flushed = fileSystem.fd ? Status() : FlushFileSystemOn(device, fileSystem.folder);
        if (fileSystem.fd && syncfs(fileSystem.fd.Get()) != 0)
            flushed = Error::FromErrno("writing", fileSystem.folder);
        if (!flushed && status)
            status = std::move(flushed);
    }
    return status;
}

int NamingBatches::FlushedThrough(const Batch& batch, uint64_t device) {
    const FileSystem& fileSystem = batch.fileSystems.at(device);
    if (fileSystem.fd)
        return fileSystem.fd.Get();
    // no descriptor could be had for it as the batch began: the batch's files are open until named
    for (size_t i = 0; i < batch.files.size(); ++i)
        if (batch.devices[i] == device)
            return batch.files[i].FileSystemDescriptor().Get();
    return -1;
}

std::vector<NamingBatches::Failure> NamingBatches::TakeFailures() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_failures, {});
}

void NamingBatches::Flush() {
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || (m_handed && !m_flushed); });
            if (m_stop)
                return;  // a batch not named is discarded with this object
            batch = m_handed.get();
        }
        // each file system once: the data of every file of the batch on the disk before any name
        for (const auto& [device, fileSystem] : batch->fileSystems) {
            if (syncfs(FlushedThrough(*batch, device)) != 0)
                batch->unflushed.emplace(device, Error::FromErrno("writing", fileSystem.folder));
        }
        FlushEachFile(*batch);
        {
            // the naming helper takes it once idle: until then it is the one the writer waits for
            std::lock_guard lock(m_mutex);
            m_flushed = true;
        }
        m_wake.notify_all();
    }
}

void NamingBatches::FlushEachFile(Batch& batch) {
    // the files whose names would flush them (AtomicFile's rule), flushed ahead many at once, every
    // file of the batch written before the first flush: a server that flushes its whole device for
    // one file (ntfs-3g) takes the others written before it along
    std::vector<size_t> files;
    for (size_t i = 0; i < batch.files.size(); ++i) {
        if (batch.files[i].FlushesBeforeItsName() && !batch.unflushed.contains(batch.devices[i]))
            files.push_back(i);
    }
    if (files.empty())
        return;
    batch.fileUnflushed.assign(batch.files.size(), 0);
    RunManyAtOnce(files.size(), kFlushesAtOnce, [&batch, &files](size_t k) {
        const size_t i = files[k];
        if (!batch.files[i].FlushFinished())
            batch.fileUnflushed[i] = 1;
    });
}

void NamingBatches::Work() {
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || (m_handed && m_flushed); });
            if (m_stop)
                return;
            m_naming = std::move(m_handed);
            m_flushed = false;
            batch = m_naming.get();
        }
        m_done.notify_all();
        Name(*batch);
        std::unique_ptr<Batch> named;
        {
            std::lock_guard lock(m_mutex);
            for (auto& [device, fileSystem] : batch->fileSystems) {
                // one without a descriptor of its own (none was free) is flushed at the end through its folder
                const auto [written, added] = m_written.try_emplace(device, std::move(fileSystem));
                if (!added && !written->second.fd && fileSystem.fd)
                    written->second = std::move(fileSystem);
            }
            named = std::move(m_naming);
        }
        m_done.notify_all();
        const size_t files = named->files.size();
        named.reset();  // the descriptors of the files that failed closed off the lock
        {
            // under the lock: a writer waiting for descriptors sees them free
            std::lock_guard lock(m_mutex);
            m_budget.GiveBack(files);
        }
        m_done.notify_all();
    }
}

void NamingBatches::Name(Batch& batch) {
    // Where the last batch's names mostly took the place of old files (a restore over a tree), the
    // folders go in shares named side by side: the rename frees the old file, which costs about as
    // much as the name itself, so the names set the pace, and names in different folders take no
    // lock of one another's. Where the names are new, the writer sets the pace, and more threads
    // would only take its cores, as they do on fewer than four cores.
    const std::vector<std::vector<size_t>> byFolder = GroupByFolder(FoldersOf(batch.files), NamesOf(batch.files));
    const size_t shares = SharesFor(m_replacing, batch.files.size(), byFolder.size(), m_namingShares);
    const std::vector<std::vector<size_t>> shared = SplitIntoShares(byFolder, batch.files.size(), shares);
    std::vector<std::vector<std::pair<size_t, Failure>>> failures(shares);  // by the file's place in the batch
    std::vector<size_t> replaced(shares);
    RunManyAtOnce(shares, shares, [this, &batch, &shared, &failures, &replaced](size_t k) {
        replaced[k] = NameShare(batch, shared[k], failures[k]);
    });
    size_t replacing = 0;
    for (const size_t some : replaced)
        replacing += some;
    m_replacing = 2 * replacing > batch.files.size();
    std::vector<std::pair<size_t, Failure>> all;
    for (auto& some : failures)
        std::move(some.begin(), some.end(), std::back_inserter(all));
    if (all.empty())
        return;
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::lock_guard lock(m_mutex);
    for (auto& [place, failure] : all)
        m_failures.push_back(std::move(failure));
}

size_t NamingBatches::NameShare(Batch& batch, const std::vector<size_t>& files,
                                std::vector<std::pair<size_t, Failure>>& failures) {
    size_t replaced = 0;
    const std::map<uint64_t, Error>& unflushed = batch.unflushed;
    // where no descriptor is free for a flush, it waits as a look does
    NamesToFlush names([this, &batch](const std::function<Status()>& flush) { return LookShort(batch, flush); });
    // Each file's name is looked at in its folder as it is given; each folder's path once, after
    // the batch's last name in it: a folder moved away meanwhile took every name given there.
    struct NamedThere {
        std::shared_ptr<const TargetFolder> folder;
        std::string path;
        std::vector<size_t> files;
    };
    std::vector<NamedThere> folders;
    std::unordered_map<const TargetFolder*, size_t> folderAt;
    size_t current = 0;  // in folders: the folder of the last file named
    for (const size_t i : files) {
        AtomicFile& file = batch.files[i];
        const uint64_t device = batch.devices[i];
        if (!batch.fileUnflushed.empty() && batch.fileUnflushed[i] != 0) {
            failures.push_back({i, {file.Path(), batch.sizes[i], file.GetError()}});  // discarded by its flush
            continue;
        }
        const auto failed = unflushed.find(device);
        if (failed != unflushed.end()) {
            // told of the file's own folder: the flush names the first of the batch's folders there
            const Error& flush = failed->second;
            failures.push_back({i, {file.Path(), batch.sizes[i],
                                    flush.Retold(flush.Action(), FolderOf(file.Path()), flush.SystemCode())}});
            file.Discard();
            continue;
        }
        std::shared_ptr<const TargetFolder> folder = file.Folder();
        const bool heldFolder = folder && folder->IsOpen();
        if (!file.Commit(nullptr, nullptr,
                         heldFolder ? AtomicFile::NameCheck::inFolder : AtomicFile::NameCheck::wholePath)) {
            failures.push_back({i, {file.Path(), batch.sizes[i], file.GetError()}});
            continue;
        }
        if (!file.LinkedItself())
            ++replaced;
        if (!heldFolder)
            continue;
        if (current == folders.size() || folders[current].folder != folder) {
            const auto [at, added] = folderAt.try_emplace(folder.get(), folders.size());
            if (added)
                folders.push_back({folder, FolderOf(file.Path()), {}});
            current = at->second;
        }
        folders[current].files.push_back(i);
        names.NamedFile(folder, file.Path());
    }
    for (const NamedThere& there : folders) {
        const Result<bool> held =
            LookShort(batch, [&there] { return PathHoldsFolder(there.path, there.folder->Identity(), true); });
        if (held && *held)
            continue;
        for (const size_t i : there.files) {
            const std::string& path = batch.files[i].Path();
            failures.push_back({i, {path, batch.sizes[i],
                                    held ? Error("renaming", path, ErrorReason::NameNotHeld)
                                         : Error("renaming", path, held.GetError().SystemCode())}});
        }
    }
    if (Status flushed = names.FlushFolders(); !flushed) {
        std::lock_guard lock(m_mutex);
        if (!m_unflushedNames.IsSet())
            m_unflushedNames = flushed.GetError();
    }
    return replaced;
}

}  // namespace platform
