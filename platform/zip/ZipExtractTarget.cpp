#include "platform/zip/ZipExtractTarget.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/core/Error.h"
#include "platform/core/FolderMaker.h"
#include "platform/zip/CZipException.h"
#include "platform/core/ErrorReasons.h"

namespace platform::zip {

namespace {

// An entry this large has its space asked for afresh: the figure counted down since the last
// question may be far off by then (other writers on the same file system).
constexpr uint64_t kFreshSpaceFor = uint64_t{64} << 20;

// `path` without the '/' at its end.
std::string_view WithoutEndSlash(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// Whether the whole path `path` is `folder` or lies below it.
bool IsInFolder(std::string_view path, std::string_view folder) {
    path = WithoutEndSlash(path);
    folder = WithoutEndSlash(folder);
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

std::string SafeRelativePath(const std::string& name, bool keepPath, ZipNameForm form) {
    const bool dos = form == ZipNameForm::dos;
    const char* separators = dos ? "/\\" : "/";
    if (name.empty() || name[0] == '/' || (dos && (name[0] == '\\' || (name.size() >= 2 && name[1] == ':'))) ||
        name.find('\0') != std::string::npos)
        throw CZipException(CZipException::unsafeName, name);
    std::string result;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(separators, start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            throw CZipException(CZipException::unsafeName, name);
        if (!part.empty() && part != ".") {
            if (!keepPath)
                result.clear();
            result += result.empty() ? part : "/" + part;
        }
        start = end + 1;
    }
    if (result.empty())
        throw CZipException(CZipException::unsafeName, name);
    return result;
}

const std::shared_ptr<const RootFolder>& ZipExtractFolders::Root(const std::string& root) {
    const auto known = m_roots.find(root);
    if (known != m_roots.end())
        return known->second;
    ThrowIfRefused(root);
    const std::optional<FolderMaker> maker = Maker();
    std::vector<std::string> made;
    Result<RootFolder> opened = RootFolder::Open(root, true, m_chosen, maker ? &*maker : nullptr, &made);
    if (!opened) {
        NoteRefusal(opened.GetError());
        throw CZipException(CZipException::fileError, opened.GetError());
    }
    // opened again (forgotten, or the one held removed): the folder held, or one made just now (a
    // folder made makes every folder below it on the way); another user's put at its name is refused
    Hold(WholePath(root, ""), opened->Descriptor(), !made.empty());
    return m_roots.emplace(root, std::make_shared<const RootFolder>(std::move(*opened))).first->second;
}

std::optional<FolderMaker> ZipExtractFolders::Maker() {
    if (!m_maker)
        return std::nullopt;
    return ListingFolderMaker([this](const std::string& path) { return m_maker(path); }, m_made);
}

void ZipExtractFolders::ThrowIfRefused(const std::string& path) const {
    for (const Error& refused : m_refused)
        if (IsInFolder(path, refused.Path()))
            throw CZipException(CZipException::fileError, refused);
}

void ZipExtractFolders::NoteRefusal(const Error& error) {
    const ErrorReason code = error.ReasonCode();
    if (code != ErrorReason::TemporaryFolderSwapped && code != ErrorReason::NameTakenFromFolder &&
        code != ErrorReason::HeldFolderReplaced)
        return;
    m_refused.push_back(error);
    if (m_maker)
        m_made.push_back({error.Path(), {}, false, {}, true});
}

std::string ZipExtractFolders::WholePath(const std::string& root, const std::string& relative) {
    return relative.empty() ? std::string(WithoutEndSlash(root)) : std::string(WithoutEndSlash(root)) + "/" + relative;
}

void ZipExtractFolders::Hold(const std::string& path, const UniqueFd& folder, bool madeNow, FileIdentity identity) {
    if (!identity.IsKnown()) {
        Result<FileIdentity> looked = IdentityOf(folder, path);
        if (!looked)
            throw CZipException(CZipException::fileError, looked.GetError());
        identity = *looked;
    }
    const auto [seen, first] = m_folders.try_emplace(path, Seen{identity});
    if (first || madeNow || seen->second.held == identity) {
        seen->second.held = identity;
        return;
    }
    const Error replaced("opening", path, ErrorReason::HeldFolderReplaced);
    NoteRefusal(replaced);
    throw CZipException(CZipException::fileError, replaced);
}

void ZipExtractFolders::HoldAbove(const std::string& root, const std::string& relative, const UniqueFd& folder,
                                  const std::vector<std::string>& madeNow, const std::vector<std::string>& gone) {
    // each folder above, from the one made to root, reached through the parent of the one below
    // it (not through a path, which another user may change meanwhile); only the last one reached
    // is held, so that a deep chain of new folders takes no more descriptors than a shallow one
    UniqueFd above;
    std::vector<std::pair<std::string, FileIdentity>> made;  // the folders made above, as they are
    size_t reached = 0;  // the folders walked past, from the one made up
    for (std::string path = relative; !path.empty();) {
        const size_t slash = path.rfind('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
        UniqueFd up(openat(above ? above.Get() : folder.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::string whole = WholePath(root, path);
        if (!up.IsOpen())
            throw CZipException(CZipException::fileError, Error::FromErrno("opening", whole));
        above = std::move(up);
        ++reached;
        const Result<FileIdentity> identity = IdentityOf(above, whole);
        if (!identity)
            throw CZipException(CZipException::fileError, identity.GetError());
        // a folder this call made is the extraction's, also in the place of one held there before
        // (removed or moved away since)
        if (std::find(madeNow.begin(), madeNow.end(), path) != madeNow.end()) {
            made.emplace_back(whole, *identity);
            continue;
        }
        const bool wasMade = std::find(gone.begin(), gone.end(), path) != gone.end();
        const auto seen = m_folders.find(whole);
        if (!wasMade && seen == m_folders.end())
            continue;
        if (!wasMade && *identity == seen->second.held)
            break;  // held from here up
        // the folders just made stand in another folder than the one held: removed, deepest first,
        // where still empty
        RemoveMadeAbove(relative, folder, madeNow, reached);
        const Error replaced("opening", whole, ErrorReason::HeldFolderReplaced);
        NoteRefusal(replaced);
        throw CZipException(CZipException::fileError, replaced);
    }
    for (auto& [whole, identity] : made)
        m_folders[whole].held = identity;
}

void ZipExtractFolders::RemoveMadeAbove(const std::string& relative, const UniqueFd& folder,
                                        const std::vector<std::string>& madeNow, size_t count) {
    // walked up again from the folder held as HoldAbove walked it, each folder's name removed in
    // the parent reached through it
    UniqueFd below;
    std::string path = relative;
    for (size_t k = 0; k < count && !path.empty(); ++k) {
        UniqueFd up(openat(below ? below.Get() : folder.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!up.IsOpen())
            return;  // what is left stays: an empty folder, the extraction's own
        const size_t slash = path.rfind('/');
        if (std::find(madeNow.begin(), madeNow.end(), path) != madeNow.end())
            (void)unlinkat(up.Get(), path.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), AT_REMOVEDIR);
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
        below = std::move(up);
    }
}

std::shared_ptr<const TargetFolder> ZipExtractFolders::Create(const std::string& root, const std::string& relative,
                                                              bool make, std::vector<std::string>* made) {
    const std::string path = WholePath(root, relative);
    ThrowIfRefused(path);
    const std::optional<FolderMaker> maker = Maker();
    std::vector<std::string> madeNow;
    std::vector<std::string> gone;  // made by a first try and not made again: found there by the second
    Result<UniqueFd> folder = Root(root)->OpenFolder(relative, make, &madeNow, maker ? &*maker : nullptr);
    if (!folder && make && folder.GetError().SystemCode() == ENOENT) {
        // the target folder itself, or a folder just made, may have been removed since it was
        // opened: made again (Root takes the target folder anew only where it makes it)
        if (made)
            made->insert(made->end(), madeNow.begin(), madeNow.end());
        gone = std::exchange(madeNow, {});
        m_roots.erase(root);
        folder = Root(root)->OpenFolder(relative, make, &madeNow, maker ? &*maker : nullptr);
        std::erase_if(gone, [&madeNow](const std::string& path) {
            return std::find(madeNow.begin(), madeNow.end(), path) != madeNow.end();
        });
    }
    if (made)
        made->insert(made->end(), madeNow.begin(), madeNow.end());
    if (!folder) {
        NoteRefusal(folder.GetError());
        throw CZipException(CZipException::fileError, folder.GetError());
    }
    if (std::find(gone.begin(), gone.end(), relative) != gone.end()) {
        // the folder made is gone, and another stands at its name
        const Error replaced("opening", path, ErrorReason::HeldFolderReplaced);
        NoteRefusal(replaced);
        throw CZipException(CZipException::fileError, replaced);
    }
    if (!madeNow.empty() || !gone.empty())
        HoldAbove(root, relative, *folder, madeNow, gone);
    const FileIdentity identity = IdentityOrNone(*folder);
    Hold(path, *folder, !madeNow.empty() && madeNow.back() == relative, identity);
    if (Seen& seen = m_folders[path]; !seen.known) {
        seen.known = true;
        ++m_knownCount;
    }
    // the files of one folder share its value, its facts learnt once: the last one made, while
    // its files still hold it, is given again where the folder looked up afresh is still that one
    if (std::shared_ptr<const TargetFolder> last = m_last.lock(); last && identity.IsKnown() && last->Identity() == identity)
        return last;
    std::shared_ptr<const TargetFolder> held = TargetFolder::Hold(std::move(*folder), identity);
    m_last = held;
    return held;
}

void ZipExtractFolders::RemoveIfEmpty(const std::string& root, const std::string& relative) {
    // the target folder as this extraction holds it, else opened afresh, but never made again
    std::shared_ptr<const RootFolder> target;
    if (const auto known = m_roots.find(root); known != m_roots.end()) {
        target = known->second;
    } else if (Result<RootFolder> opened = RootFolder::Open(root, false, m_chosen)) {
        target = std::make_shared<const RootFolder>(std::move(*opened));
    } else {
        return;  // gone: nothing to remove
    }
    // only the folder this extraction made: another folder at its name (the one made moved away,
    // someone else's put there) is not the extraction's to remove
    const FileIdentity held = Held(root, relative);
    Result<RootFolder::Parent> parent = target->OpenParent(relative);
    struct stat st {};
    if (held.IsKnown() && parent &&
        fstatat(parent->folder.Get(), parent->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        IdentityOf(st) == held)
        (void)unlinkat(parent->folder.Get(), parent->name.c_str(), AT_REMOVEDIR);  // fails unless empty
    if (const auto seen = m_folders.find(WholePath(root, relative)); seen != m_folders.end() && seen->second.known) {
        seen->second.known = false;
        ++m_knownCount;
    }
}

bool ZipExtractSpace::Ask(const std::string& folder, int folderFd, Free& free) {
    struct statvfs fs {};
    const int asked = folderFd >= 0 ? fstatvfs(folderFd, &fs) : statvfs(folder.c_str(), &fs);
    if (asked != 0 || fs.f_frsize == 0)
        return false;
    free = {fs.f_bavail, fs.f_frsize};
    return true;
}

void ZipExtractSpace::Claim(const std::string& folder, uint64_t size, const std::string& target, int folderFd) {
    const auto known = m_free.find(folder);
    Free free;
    const bool counted =
        known != m_free.end() && size < kFreshSpaceFor && size / known->second.blockSize < known->second.blocks;
    if (counted) {
        free = known->second;
    } else if (!Ask(folder, folderFd, free)) {
        m_free.erase(folder);
        return;
    }
    if (size / free.blockSize > free.blocks)
        throw CZipException(CZipException::fileError,
                            Error("extracting", target, ENOSPC, ErrorReason::NotEnoughFreeSpaceFor,
                                  std::to_string(size) + " bytes"));
    const uint64_t taken = size / free.blockSize + (size % free.blockSize != 0);
    free.blocks -= std::min(free.blocks, taken);
    m_free[folder] = free;
}

}  // namespace platform::zip
