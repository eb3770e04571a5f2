#include "projects/project/CBkRootItem.h"

#include <algorithm>

#include "common/CIniFile.h"
#include "common/PathText.h"
#include "platform/core/FolderPlace.h"
#include "projects/project/CBkProject.h"
#include "projects/stored/NumberedItems.h"
#include "projects/stored/SettingsExchange.h"
#include "projects/stored/StoredFields.h"
#include "projects/stored/TimeBasedId.h"

namespace {

// A root is a folder: its files' paths are the root path followed by their folder and name, so a
// root path without its closing "/" would name files beside the root ("/home/ana/Picturesa.jpg").
// Templates and older files may give one without; an empty path stays empty (no root).
std::string AsFolderPath(const std::string& path) {
    return path.empty() ? path : common::AddBackslash(path);
}

// Paths of entries made under a root path that ends with "/" have no leading "/" ("A/B/"); older
// forms have one ("/A/B/"). Both group by the same first level.
size_t FirstLevelStart(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

// The first level of the path ("A" for "A/B/" and "/A/B/"); empty when no "/" closes it.
std::string FirstLevel(const std::string& path) {
    const size_t start = FirstLevelStart(path);
    const size_t end = path.find('/', start);
    return end == std::string::npos ? std::string() : path.substr(start, end - start);
}

int Sign(int compared) { return (compared > 0) - (compared < 0); }

uint32_t CompressionOf(uint32_t flags) { return flags & projects::DetectChanges::kCompressionMask; }

// A root path as the program stores one: absolute, closed by "/", with neither empty, "." nor ".."
// parts, nor control characters. Anything else was damaged in the file.
bool IsPlainRootPath(const std::string& path) {
    if (path.empty())
        return true;  // no root
    if (path[0] != '/' || path.back() != '/')
        return false;
    if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    for (size_t start = 1; start < path.size();) {
        const size_t end = path.find('/', start);
        const std::string_view part = std::string_view(path).substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

CBkRootItem::CBkRootItem(CBkProject* owner)
    : m_owner(owner), m_defaultFolder(std::make_unique<CBkFolderItem>(this)) {}

CBkRootItem::~CBkRootItem() = default;

CBkRootItem& CBkRootItem::operator=(const CBkRootItem& other) {
    if (this == &other)
        return *this;
    m_rootPath = other.m_rootPath;
    ID = other.ID;
    *m_defaultFolder = *other.m_defaultFolder;
    RemoveAllFolders();
    for (const auto& folder : other.m_folders) {
        auto copy = std::make_unique<CBkFolderItem>(this);
        *copy = *folder;
        m_folders.push_back(std::move(copy));
    }
    return *this;
}

platform::Status CBkRootItem::SetRootPath(const std::string& path) {
    platform::Status checked = projects::CheckFieldText(path, "La ruta de carpeta \"" + path + "\"");
    if (checked)  // one spelling: "/a//b/./" is stored "/a/b/"
        m_rootPath = AsFolderPath(platform::NormalFolderPath(path));
    return checked;
}

bool CBkRootItem::Read(const CIniFile& ini, const std::string& section, platform::Error* damage,
                       platform::Error* unread) {
    // This program writes these keys into every root's section: a missing one is damage, never a
    // root to pass over or a count of none.
    projects::SettingsReader reader(ini);
    for (const char* key : {"RootPath", "ID", "FoldersCount"})
        reader.RequireKey(section, key);
    const bool isRoot = ini.KeyExists(section, "RootPath");
    reader.RequireEveryKey();  // the root's identity stored empty is no identity
    if (isRoot)
        reader(section, "ID", ID, 0);
    if (unread && !unread->IsSet())
        *unread = reader.Damage();
    if (!isRoot)
        return false;
    m_rootPath = AsFolderPath(ini.GetString(section, "RootPath", ""));
    if (unread && !unread->IsSet() && !IsPlainRootPath(m_rootPath))
        *unread = platform::Error("", ini.GetPath(),
                                  projects::DamagedKeyText(section, "RootPath", "no es una ruta absoluta de carpeta"));
    platform::Error found;
    const auto keepFirst = [&](const platform::Error& problem) {
        if (!found.IsSet())
            found = problem;
    };
    if (platform::Error problem; !m_defaultFolder->Read(ini, section, &problem, unread))
        keepFirst(problem);
    RemoveAllFolders();
    // Entries are stored one section each, without gaps: a count beyond them or short of them is
    // damage, and the entries read are only those that are there.
    platform::Error countDamage;
    const int count =
        projects::ReadNumberedCount(ini, section, "FoldersCount", section + "_", projects::NumberedAs::Sections, &countDamage);
    keepFirst(countDamage);
    for (int i = 0; i < count; ++i) {
        const std::string folderSection = section + "_" + std::to_string(i);
        auto folder = std::make_unique<CBkFolderItem>(this);
        if (platform::Error problem; !folder->Read(ini, folderSection, &problem, unread))
            keepFirst(problem);
        m_folders.push_back(std::move(folder));
    }
    if (damage && found.IsSet())
        *damage = found;
    return true;
}

bool CBkRootItem::Write(CIniFile& ini, const std::string& section) const {
    ini.SetString(section, "RootPath", m_rootPath);
    ini.SetInt(section, "ID", ID);
    m_defaultFolder->Write(ini, section);
    ini.SetInt(section, "FoldersCount", GetFolderCount());
    for (size_t i = 0; i < m_folders.size(); ++i)
        m_folders[i]->Write(ini, section + "_" + std::to_string(i));
    return true;
}

void CBkRootItem::AddFolder(std::unique_ptr<CBkFolderItem> folder) {
    folder->Level = projects::GetPathDepth(folder->RelativePath);
    const std::string first = FirstLevel(folder->RelativePath);

    bool matched = false;
    size_t matchedAt = 0;
    int pathOrder = 0;  // of the last matching entry against the new one
    int levelOrder = 0;
    size_t i = 0;
    for (; i < m_folders.size(); ++i) {
        const std::string& path = m_folders[i]->RelativePath;
        const std::string level = path.substr(std::min(path.size(), FirstLevelStart(path)), first.size());
        levelOrder = Sign(level.compare(first));
        if (levelOrder == 0) {
            matched = true;
            matchedAt = i;
            pathOrder = Sign(path.compare(folder->RelativePath));
            if (pathOrder > 0)
                break;
        } else if (levelOrder > 0) {
            break;
        }
    }

    size_t at = m_folders.size();
    if (matched)
        at = pathOrder > 0 ? matchedAt : matchedAt + 1;
    else if (levelOrder > 0)
        at = i;
    m_folders.insert(m_folders.begin() + static_cast<std::ptrdiff_t>(at), std::move(folder));
}

std::unique_ptr<CBkFolderItem> CBkRootItem::RemoveFolder(CBkFolderItem* folder) {
    const auto found = std::find_if(m_folders.begin(), m_folders.end(),
                                    [folder](const auto& listed) { return listed.get() == folder; });
    if (found == m_folders.end())
        return nullptr;
    std::unique_ptr<CBkFolderItem> removed = std::move(*found);
    m_folders.erase(found);
    return removed;
}

void CBkRootItem::RemoveAllFolders() { m_folders.clear(); }

CBkFolderItem* CBkRootItem::FindFolder(const std::string& relativePath) {
    if (relativePath.empty())
        return m_defaultFolder.get();
    for (const auto& folder : m_folders)
        if (folder->RelativePath == relativePath)
            return folder.get();
    return nullptr;
}

CBkFolderItem* CBkRootItem::FindParentFolder(const std::string& relativePath) {
    std::string candidate = relativePath;
    for (int level = projects::GetPathDepth(relativePath) - 1; level > 0; --level) {
        if (!candidate.empty() && candidate.back() == '/')
            candidate.pop_back();
        const size_t slash = candidate.rfind('/');
        candidate.resize(slash == std::string::npos ? 0 : slash + 1);
        for (const auto& folder : m_folders)
            if (folder->Level == level && folder->RelativePath == candidate)
                return folder.get();
    }
    return m_defaultFolder.get();
}

bool CBkRootItem::InheritFromParents(const std::string& relativePath, CBkFolderItem& out) {
    const CBkFolderItem* entry = FindFolder(relativePath);
    const bool listed = entry != nullptr;
    InheritFrom(listed ? *entry : *FindParentFolder(relativePath), out);
    return listed;
}

void CBkRootItem::InheritFrom(const CBkFolderItem& start, CBkFolderItem& out) {
    const CBkFolderItem* entry = &start;
    out = start;

    bool flagsSettled = (out.uDetectChanges & projects::DetectChanges::kUseProjectSettings) == 0;
    uint32_t compression = CompressionOf(out.uDetectChanges);
    bool compressionSettled = compression != 0;
    while (!(flagsSettled && compressionSettled) && entry != m_defaultFolder.get()) {
        entry = FindParentFolder(entry->RelativePath);
        if (!flagsSettled && (entry->uDetectChanges & projects::DetectChanges::kUseProjectSettings) == 0) {
            out.uDetectChanges = entry->uDetectChanges;
            flagsSettled = true;
        }
        if (!compressionSettled && CompressionOf(entry->uDetectChanges) != 0) {
            compression = CompressionOf(entry->uDetectChanges);
            compressionSettled = true;
        }
    }

    // A root that belongs to no project inherits nothing but the normal compression.
    const uint32_t projectFlags = m_owner ? m_owner->uDetectChanges : 0;
    if (!flagsSettled)
        out.uDetectChanges = projectFlags;
    if (!compressionSettled)
        compression = CompressionOf(projectFlags);
    if (compression == 0)
        compression = projects::DetectChanges::kCompressionNormal;
    out.uDetectChanges = (out.uDetectChanges & ~projects::DetectChanges::kCompressionMask) | compression;
}

projects::ProjectRoot CBkRootItem::GetReadFolders(const std::string& path) const {
    const std::string folder = AsFolderPath(path.empty() ? m_rootPath : path);
    projects::ProjectRoot read{folder, m_defaultFolder->bRecursive};
    for (const auto& entry : m_folders) {
        if (entry->iIncludeMethod == projects::IncludeMethod::FolderExcluded)
            continue;
        const std::string& relative = entry->RelativePath;
        const size_t start = FirstLevelStart(relative);
        if (start < relative.size())
            read.entries.push_back({folder + relative.substr(start), entry->bRecursive});
    }
    return read;
}

namespace projects {

int32_t NewRootId(const std::vector<std::unique_ptr<CBkRootItem>>& roots) {
    return NewTimeBasedId([&roots](int32_t id) {
        return std::any_of(roots.begin(), roots.end(), [id](const auto& root) { return root->ID == id; });
    });
}

}  // namespace projects
