#include "engine/restore/RestoreFolderModes.h"

#include <algorithm>
#include <set>

#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/RootFolder.h"
#include "projects/catalogue/CBkProjectFileList.h"

namespace engine {

namespace {

constexpr uint32_t kModeBits = 07777;

// The folder at a whole path (without its last '/'), reached as the extraction reached it.
platform::Result<platform::RootFolder> Reach(const std::string& path, const std::string& chosen) {
    return platform::RootFolder::Open(path, false, chosen);
}

std::string WithoutSlash(const std::string& path) {
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

}  // namespace

void RestoreFolderModes::Learn(const platform::ArchiveObject& archive, const CBkFileListFolder& folder,
                               const std::string& rootPath, const std::string& inArchive) {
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
    platform::ArchiveEntryInfo info;
    for (auto& [relative, stored] : root.folders) {
        if (stored)
            continue;
        const int64_t index = archive.ArchiveFindEntry(inArchive + relative);
        if (index < 0 || !archive.ArchiveGetEntryInfo(info, static_cast<uint64_t>(index)) || !info.IsDirectory() ||
            !S_ISDIR(info.m_uUnixMode))
            continue;
        stored = Stored{info.m_uUnixMode & kModeBits, info.m_bHasOwner, info.m_uOwner, info.m_uGroup};
    }
}

void RestoreFolderModes::Made(std::vector<platform::ArchiveMadeFolder> made) {
    m_made.insert(m_made.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
}

void RestoreFolderModes::MadeAt(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const platform::Result<platform::RootFolder> folder = Reach(path, m_chosen);
        if (!folder)
            continue;
        if (const platform::Result<platform::FileIdentity> identity = platform::IdentityOf(folder->Descriptor(), path))
            m_made.push_back({path, *identity});
    }
}

void RestoreFolderModes::Apply() {
    try {
        std::map<std::string, const Stored*> stored;  // by whole path, without its last '/'
        for (const auto& [folder, root] : m_roots) {
            for (const auto& [relative, entry] : root.folders) {
                if (entry)
                    stored[WithoutSlash(root.path + relative)] = &*entry;
            }
        }
        const bool mayGiveAway = platform::MayGiveFilesAway();
        const platform::FileMode plain = 0777 & ~platform::CurrentUmask();
        std::set<std::string> made;
        // the deepest first: a folder's mode may keep the restore out of what is below it
        std::sort(m_made.begin(), m_made.end(), [](const auto& a, const auto& b) { return a.path > b.path; });
        for (const platform::ArchiveMadeFolder& folder : m_made) {
            const std::string path = WithoutSlash(folder.path);
            if (!made.insert(path).second)
                continue;
            const platform::Result<platform::RootFolder> opened = Reach(path, m_chosen);
            const platform::Result<platform::FileIdentity> identity =
                opened ? platform::IdentityOf(opened->Descriptor(), path) : opened.GetError();
            if (!identity || !(*identity == folder.identity))
                continue;  // gone, or another folder stands there now
            const platform::UniqueFd& fd = opened->Descriptor();
            const auto entry = stored.find(path);
            if (entry == stored.end()) {
                (void)platform::SetDescriptorMode(fd, plain, path);
                continue;
            }
            const Stored& mode = *entry->second;
            if (mayGiveAway && mode.hasOwner && !platform::SetDescriptorOwner(fd, mode.uid, mode.gid, path))
                continue;  // stays the restore's own, 0700
            (void)platform::SetDescriptorMode(fd, mode.mode, path);
        }
        // Folders that were there: narrowed to what their entries give, never widened.
        for (auto entry = stored.rbegin(); entry != stored.rend(); ++entry) {
            if (made.contains(entry->first))
                continue;
            const platform::Result<platform::RootFolder> opened = Reach(entry->first, m_chosen);
            const platform::Result<platform::PathInfo> facts =
                opened ? platform::QueryDescriptor(opened->Descriptor(), entry->first) : opened.GetError();
            if (!facts)
                continue;
            const uint32_t now = facts->mode & kModeBits;
            const uint32_t narrowed = now & entry->second->mode;
            if (narrowed != now)
                (void)platform::SetDescriptorMode(opened->Descriptor(), narrowed, entry->first);
        }
    } catch (const std::exception&) {
        // out of memory: the folders keep the modes they have (those made stay 0700)
    }
    m_made.clear();
}

}  // namespace engine
