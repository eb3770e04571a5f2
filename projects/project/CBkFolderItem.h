#pragma once
// One folder entry of a root: the settings a folder below the root has when the user set them apart
// from the root's (and, as the root's default entry, the settings of the root folder itself).
// The backup run never reads an entry directly: CBkRootItem::InheritFromParents gives it the
// effective settings of each folder it enters.

#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "projects/filetypes/CBkFileTypeList.h"

class CBkRootItem;
class CIniFile;

// The flags word of a folder entry and of a project.
namespace projects::DetectChanges {
inline constexpr uint32_t kUseProjectSettings = 0x01;  // folder entries: the other bits are inherited
inline constexpr uint32_t kByDate = 0x02;
inline constexpr uint32_t kNewerDateOnly = 0x04;
inline constexpr uint32_t kByContent = 0x08;
inline constexpr uint32_t kOpenFiles = 0x20;
inline constexpr uint32_t kHiddenFiles = 0x40;
inline constexpr uint32_t kCompressionMask = 0xFF00;  // 0: not set here
inline constexpr uint32_t kCompressionStore = 0x100;
inline constexpr uint32_t kCompressionNormal = 0x200;
inline constexpr uint32_t kCompressionFast = 0x300;
inline constexpr uint32_t kCompressionHigh = 0x400;
}  // namespace projects::DetectChanges

class CBkFolderItem {
public:
    explicit CBkFolderItem(CBkRootItem* owner);
    ~CBkFolderItem();
    CBkFolderItem(const CBkFolderItem&) = delete;
    // Copies every setting and both lists; the owner stays.
    CBkFolderItem& operator=(const CBkFolderItem& other);

    CBkRootItem* GetOwner() const { return m_owner; }

    // The keys of the entry in a project.cfg section. Missing keys read as their defaults; Level is
    // the depth of RelativePath, and a stored Level that disagrees with it is a setting that could
    // not be read. Read is false, with `damage` (when given) saying where, when a file-type list's
    // count is no number or disagrees with its items (CBkFileTypeList::Read); the rest is read all
    // the same. Write always succeeds.
    // A setting that could not be read is kept in `unread` (the first only; see SettingsReader).
    bool Read(const CIniFile& ini, const std::string& section, platform::Error* damage = nullptr,
              platform::Error* unread = nullptr);
    bool Write(CIniFile& ini, const std::string& section) const;

    // Puts the type into the include or exclude list at its place in mask order and returns its
    // index; -1, with a message for the user in `error`, when one of its texts holds a ";" or a line
    // break, which the stored item line cannot carry.
    platform::Result<int> AddFileType(bool exclude, const CBkFileType& type);

    // Relative to the root path, ending with "/" ("Docs/Letters/"); empty for the default entry.
    std::string RelativePath;
    CBkFileTypeList IncludeList;
    CBkFileTypeList ExcludeList;
    uint32_t uDetectChanges = projects::DetectChanges::kUseProjectSettings | projects::DetectChanges::kByDate | projects::DetectChanges::kOpenFiles;
    bool bRecursive = true;
    projects::IncludeMethod iIncludeMethod = projects::IncludeMethod::Matching;
    int32_t Level = 1;  // GetPathDepth(RelativePath), kept by CBkRootItem::AddFolder

private:
    CBkRootItem* m_owner;
};

namespace projects {

// The number of levels of a relative path: "", "/", "A/" and "/A/" have depth 1; "A/B/", "/A/B/"
// and "/A/B" have depth 2.
int GetPathDepth(const std::string& path);

}  // namespace projects
