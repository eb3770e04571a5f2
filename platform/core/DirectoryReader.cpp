/*
 * Lists one folder at a time through a DIR stream, querying an entry only where the type readdir
 * gives does not settle what is asked. Either Open drops an earlier stream first; Next then yields
 * items until it returns false, and the stored error tells a failed read from the end. A failed
 * query is kept in its item, so the listing goes on.
 */
#include "platform/core/DirectoryReader.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>


namespace platform {

namespace {

DIR* AsDir(void* dir) { return static_cast<DIR*>(dir); }

void Fill(const struct stat& info, DirectoryItem& item) {
    if (S_ISREG(info.st_mode))
        item.kind = DirectoryItem::Kind::File;
    else if (S_ISDIR(info.st_mode))
        item.kind = DirectoryItem::Kind::Directory;
    else
        item.kind = DirectoryItem::Kind::Other;
    item.size = static_cast<uint64_t>(info.st_size);
    item.mtimeSeconds = info.st_mtim.tv_sec;
    item.mtimeNanoseconds = static_cast<uint32_t>(info.st_mtim.tv_nsec);
    item.mode = info.st_mode;
    item.owner = info.st_uid;
    item.identity = IdentityOf(info);
}

}  // namespace

DirectoryReader::~DirectoryReader() { Close(); }

bool DirectoryReader::Open(const std::string& dir, Detail detail) {
    Close();
    m_detail = detail;
    m_path = dir;
    m_error = {};
    DIR* handle = ::opendir(dir.c_str());
    if (!handle) {
        m_error = Error::FromErrno("listing", dir);
        return false;
    }
    m_dir = handle;
    return true;
}

bool DirectoryReader::Open(UniqueFd folder, const std::string& dir, Detail detail) {
    Close();
    m_detail = detail;
    m_path = dir;
    m_error = {};
    if (!folder) {
        m_error = Error("listing", dir, EBADF);
        return false;
    }
    // fdopendir takes the descriptor over only when it succeeds; until then it still belongs to
    // folder.
    DIR* handle = ::fdopendir(folder.Get());
    if (!handle) {
        m_error = Error::FromErrno("listing", dir);
        return false;
    }
    folder.Release();  // the DIR owns it now
    m_dir = handle;
    return true;
}

void DirectoryReader::Close() {
    if (m_dir)
        ::closedir(AsDir(m_dir));
    m_dir = nullptr;
}

bool DirectoryReader::Next(DirectoryItem& item) {
    if (!m_dir)
        return false;
    for (;;) {
        // readdir returns null both at the end and on failure, and leaves errno alone at the end,
        // so it must be cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(AsDir(m_dir));
        if (!entry) {
            if (errno != 0)
                m_error = Error::FromErrno("listing", m_path);
            return false;
        }
        const char* name = entry->d_name;
        // Skips just "." and ".."; names such as ".a" or "..a" are listed.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // Callers may reuse one item, so nothing of the entry before, such as isLink or error, may
        // remain.
        item = DirectoryItem{};
        item.name = name;
        Query(::dirfd(AsDir(m_dir)), entry->d_type, item);
        return true;
    }
}

void DirectoryReader::Query(int dirFd, unsigned char type, DirectoryItem& item) const {
    struct stat info {};
    // Some file systems report no type, so the entry itself is queried, without following it, to
    // learn whether it is a link.
    if (type == DT_UNKNOWN || type == DT_LNK) {
        if (::fstatat(dirFd, item.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // ENOENT here means the entry went away after readdir returned it; other failures
            // leave the kind Unknown.
            item.kind = errno == ENOENT ? DirectoryItem::Kind::Other : DirectoryItem::Kind::Unknown;
            item.error = errno;
            return;
        }
        item.isLink = S_ISLNK(info.st_mode);
        item.linkOwner = info.st_uid;
        if (!item.isLink) {
            Fill(info, item);
            return;
        }
    } else if (type == DT_DIR) {
        // A folder needs no query: the walk only needs to know it is one.
        item.kind = DirectoryItem::Kind::Directory;
        return;
    } else if (type == DT_REG && m_detail == Detail::KindOnly) {
        item.kind = DirectoryItem::Kind::File;
        return;
    }
    // Follows links: kind, size and owner become the target's, while linkOwner keeps the link's
    // own.
    if (::fstatat(dirFd, item.name.c_str(), &info, 0) != 0) {
        const int error = errno;
        // A link that leads nowhere, or round in a loop, names nothing that could be backed up.
        const bool nothingThere = item.isLink && (error == ENOENT || error == ELOOP || error == ENOTDIR);
        item.kind = nothingThere || error == ENOENT ? DirectoryItem::Kind::Other : DirectoryItem::Kind::Unknown;
        item.error = error;
        return;
    }
    Fill(info, item);
}

}  // namespace platform
