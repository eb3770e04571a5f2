/*
 * Collects where files were named and flushes those names by one of two routes. Named records each
 * device for one file system flush in Flush, then passes the name to NamedFile, which keeps only
 * folders syncfs may not reach, for FlushFolders. Nothing here takes a lock, so calls on one
 * object must not overlap.
 */
#include "platform/core/NamesToFlush.h"

#include <algorithm>
#include <utility>

#include "platform/core/Flush.h"
#include "platform/core/ManyAtOnce.h"

namespace platform {

namespace {

// The slash is kept, so "/a" gives "/" and not an empty path.
std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

void NamesToFlush::Named(const std::shared_ptr<const TargetFolder>& folder, const std::string& path) {
    if (!folder || !folder->IsOpen())
        return;
    if (m_current.lock() != folder) {
        // the file system's last folder, for its flush (FlushFileSystemOn) by path
        auto found = m_fileSystems.try_emplace(folder->Device(), FileSystem{{}, folder->SyncfsReaches()}).first;
        found->second.folder = FolderOfPath(path);
        m_current = folder;
    }
    NamedFile(folder, path);
}

void NamesToFlush::NamedFile(const std::shared_ptr<const TargetFolder>& folder, const std::string& path) {
    if (folder && folder->IsOpen() && !folder->SyncfsReaches())
        NoteFolder(folder, path);
}

void NamesToFlush::NoteFolder(const std::shared_ptr<const TargetFolder>& folder, const std::string& path) {
    // The raw pointer is a sound key because the entry in m_lastNamed keeps the folder alive.
    const auto [at, added] = m_lastAt.try_emplace(folder.get(), m_lastNamed.size());
    if (!added) {
        m_lastNamed[at->second].path = path;
        return;
    }
    // With 64 held, the new folder was given index 64; the flush empties both containers, so it is
    // entered again at 0, where push_back puts it.
    if (m_lastNamed.size() == kFoldersHeld) {
        m_failed = FlushFolders();  // clears m_lastAt
        m_lastAt.emplace(folder.get(), 0);
    }
    m_lastNamed.push_back({folder, path});
}

Status NamesToFlush::FlushFolders() {
    std::vector<Status> flushed(m_lastNamed.size());
    RunManyAtOnce(m_lastNamed.size(), kFlushesAtOnce, [this, &flushed](size_t k) {
        // each opens the folder's last file named, whose own was closed as it was named
        const LastNamed& last = m_lastNamed[k];
        const auto flush = [&last] { return FlushNamesIn(last.folder->Descriptor(), last.path); };
        // Each task writes only its own slot, so no lock is needed.
        flushed[k] = m_look ? m_look(flush) : flush();
    });
    m_lastNamed.clear();
    m_lastAt.clear();
    Status status = std::exchange(m_failed, {});
    const auto failed = std::find_if(flushed.begin(), flushed.end(), [](const Status& s) { return !s; });
    // An error kept from an earlier flush wins; otherwise the first in the order the folders were
    // noted.
    if (failed != flushed.end() && status)
        status = std::move(*failed);
    return status;
}

Status NamesToFlush::Flush() {
    Status status = FlushFolders();
    for (const auto& [device, fileSystem] : m_fileSystems) {
        if (!fileSystem.syncfsReaches)
            continue;
        Status flushed = FlushFileSystemOn(device, fileSystem.folder);
        if (!flushed && status)
            status = std::move(flushed);
    }
    m_fileSystems.clear();
    // Without this, the next name in the same folder would skip noting its file system, just
    // cleared.
    m_current.reset();
    return status;
}

}  // namespace platform
