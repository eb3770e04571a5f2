#include "engine/restore/RestoreFolderModes.h"

#include <algorithm>
#include <set>

#include "platform/core/FileUtil.h"
#include "platform/core/RootFolder.h"
#include "projects/catalogue/CBkProjectFileList.h"

namespace engine {

namespace {

constexpr uint32_t kModeBits = 07777;
constexpr uint32_t kOwnersAccess = 0700;

// The folder at a whole path (without its last '/'), reached as the extraction reached it.
platform::Result<platform::RootFolder> Reach(const std::string& path, const std::string& chosen) {
    return platform::RootFolder::Open(path, false, chosen);
}

std::string WithoutSlash(const std::string& path) {
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

}  // namespace

void RestoreFolderModes::Learn(const platform::ArchiveObject& archive, const CBkFileListFolder& folder,
                               const std::string& rootPath, const std::string& inArchive, bool newest) {
    Root& root = m_roots[&folder];
    if (root.path.empty()) {
        root.path = rootPath;
        root.folders[""];
        std::string last;  // the files of one folder lie together
        for (const CBkFileEntry& entry : folder.GetEntries()) {
            const std::string_view of = entry.Folder;
            if (of == last)
                continue;
            last = of;
            // the folder and each one above it below the root
            for (size_t slash = of.find('/'); slash != std::string_view::npos; slash = of.find('/', slash + 1))
                root.folders[std::string(of.substr(0, slash + 1))];
        }
    }
    const auto read = [&](uint64_t index) -> std::optional<Stored> {
        platform::ArchiveEntryInfo info;
        if (!archive.ArchiveGetEntryInfo(info, index) || !info.IsDirectory() || !S_ISDIR(info.m_uUnixMode))
            return std::nullopt;
        return Stored{info.m_uUnixMode & kModeBits, info.m_bHasOwner, info.m_uOwner, info.m_uGroup};
    };
    for (auto& [relative, stored] : root.folders) {
        if (stored)
            continue;
        const int64_t index = archive.ArchiveFindEntry(inArchive + relative);
        if (index >= 0)
            stored = read(static_cast<uint64_t>(index));
        if (stored)
            m_stored[WithoutSlash(root.path + relative)] = *stored;
    }
    if (!newest)
        return;
    // The folders backed up that hold no file: the catalogue does not know them.
    for (const uint64_t index : archive.ArchiveFolderEntries(inArchive)) {
        platform::ArchiveEntryInfo info;
        if (!archive.ArchiveGetEntryInfo(info, index))
            continue;
        const std::string relative = info.GetName().substr(inArchive.size());
        if (root.folders.contains(relative))
            continue;
        const std::optional<Stored> stored = read(index);
        if (!stored)
            continue;
        root.folders[relative] = stored;
        root.empty[relative] = index;
        m_stored[WithoutSlash(root.path + relative)] = *stored;
    }
}

std::vector<platform::ArchiveExtractItem> RestoreFolderModes::EmptyFolders(const CBkFileListFolder& folder) const {
    std::vector<platform::ArchiveExtractItem> items;
    if (const auto root = m_roots.find(&folder); root != m_roots.end()) {
        for (const auto& [relative, index] : root->second.empty)  // by path: a folder before those in it
            items.push_back({index, relative});
    }
    return items;
}

const RestoreFolderModes::Stored* RestoreFolderModes::StoredAt(const std::string& path) const {
    const auto found = m_stored.find(WithoutSlash(path));
    return found == m_stored.end() ? nullptr : &found->second;
}

platform::FileMode RestoreFolderModes::PlainMode() {
    if (!m_plain)
        m_plain = 0777 & ~platform::CurrentUmask();
    return *m_plain;
}

platform::FolderMaking RestoreFolderModes::Making(const std::string& path) {
    const Stored* stored = StoredAt(path);
    if (!stored)
        return {PlainMode() | kOwnersAccess};
    // the owner's rwx while files go in; group and others never more than stored
    return {(stored->mode | kOwnersAccess) & kModeBits, stored->hasOwner && platform::MayGiveFilesAway(), stored->uid,
            stored->gid};
}

void RestoreFolderModes::NoteRefusal(const platform::Error& error) {
    if (error.IsSet() && !m_ownersRefused.IsSet())
        m_ownersRefused = error;
}

void RestoreFolderModes::Made(std::vector<platform::ArchiveMadeFolder> made) {
    for (const platform::ArchiveMadeFolder& folder : made)
        NoteRefusal(folder.ownerRefused);
    m_made.insert(m_made.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
}

void RestoreFolderModes::Apply() {
    try {
        const bool mayGiveAway = platform::MayGiveFilesAway();
        const platform::FileMode plain = PlainMode();
        std::set<std::string> made;
        // folders refused as they were made: what stands there now, and below, is left as it is
        std::vector<std::string> refused;
        for (const platform::ArchiveMadeFolder& folder : m_made)
            if (folder.refused)
                refused.push_back(WithoutSlash(folder.path) + "/");
        const auto isRefused = [&refused](const std::string& path) {
            return std::any_of(refused.begin(), refused.end(),
                               [&path](const std::string& top) { return (path + "/").starts_with(top); });
        };
        // the deepest first: a folder's mode may keep the restore out of what is below it
        std::sort(m_made.begin(), m_made.end(), [](const auto& a, const auto& b) { return a.path > b.path; });
        for (const platform::ArchiveMadeFolder& folder : m_made) {
            const std::string path = WithoutSlash(folder.path);
            if (folder.refused || isRefused(path) || !made.insert(path).second)
                continue;
            const platform::Result<platform::RootFolder> opened = Reach(path, m_chosen);
            const platform::Result<platform::FileIdentity> identity =
                opened ? platform::IdentityOf(opened->Descriptor(), path) : opened.GetError();
            if (!identity || !(*identity == folder.identity))
                continue;  // gone, or another folder stands there now
            const platform::UniqueFd& fd = opened->Descriptor();
            const Stored* stored = StoredAt(path);
            if (!stored) {
                (void)platform::SetDescriptorMode(fd, plain, path);
                continue;
            }
            // an entry learnt only after the folder was made (from an older archive) gives its owner now
            if (mayGiveAway && stored->hasOwner && !folder.ownerGiven && !folder.ownerRefused.IsSet())
                NoteRefusal(platform::SetDescriptorOwner(fd, stored->uid, stored->gid, path).GetError());
            (void)platform::SetDescriptorMode(fd, stored->mode, path);
        }
        // Folders that were there: narrowed to what their entries give, never widened.
        for (auto entry = m_stored.rbegin(); entry != m_stored.rend(); ++entry) {
            if (made.contains(entry->first) || isRefused(entry->first))
                continue;
            const platform::Result<platform::RootFolder> opened = Reach(entry->first, m_chosen);
            const platform::Result<platform::PathInfo> facts =
                opened ? platform::QueryDescriptor(opened->Descriptor(), entry->first) : opened.GetError();
            if (!facts)
                continue;
            const uint32_t now = facts->mode & kModeBits;
            const uint32_t narrowed = now & entry->second.mode;
            if (narrowed != now)
                (void)platform::SetDescriptorMode(opened->Descriptor(), narrowed, entry->first);
        }
    } catch (const std::exception&) {
        // out of memory: the folders keep the modes they were made with (their owners' already)
    }
    m_made.clear();
}

}  // namespace engine
