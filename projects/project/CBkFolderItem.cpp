#include "projects/project/CBkFolderItem.h"

#include "common/CIniFile.h"
#include "projects/stored/SettingsExchange.h"
#include "projects/stored/StoredFields.h"

CBkFolderItem::CBkFolderItem(CBkRootItem* owner) : m_owner(owner) {}

CBkFolderItem::~CBkFolderItem() = default;

CBkFolderItem& CBkFolderItem::operator=(const CBkFolderItem& other) {
    if (this == &other)
        return *this;
    RelativePath = other.RelativePath;
    uDetectChanges = other.uDetectChanges;
    bRecursive = other.bRecursive;
    iIncludeMethod = other.iIncludeMethod;
    Level = other.Level;
    IncludeList = other.IncludeList;
    ExcludeList = other.ExcludeList;
    return *this;
}

platform::Result<int> CBkFolderItem::AddFileType(bool exclude, const CBkFileType& type) {
    for (const std::string* text : {&type.description, &type.mask, &type.extraText})
        if (const platform::Status checked = projects::CheckFieldText(*text, "El texto del tipo de archivo \"" + *text + "\"");
            !checked)
            return checked.GetError();
    return (exclude ? ExcludeList : IncludeList).InsertSorted(type);
}

namespace {

// The counts of the file-type lists, which follow the entry's keys.
constexpr const char* kIncludeSizeKey = "FileTypesList_Size";
constexpr const char* kExcludeSizeKey = "ExcFileTypesList_Size";

// The entry's keys in their stored order (projects/stored/SettingsExchange.h); the file-type lists
// follow them, read apart because a damaged list is reported.
template <class Job, class Item>
void ExchangeFolder(Job& job, std::string_view section, Item& s) {
    job(section, "RelativePath", s.RelativePath, "");
    job(section, "uDetectChanges", s.uDetectChanges, uint32_t{38});
    job(section, "bRecursive", s.bRecursive, true);
    job(section, "iIncludeMethod", s.iIncludeMethod, projects::IncludeMethod::Matching);
    job(section, "Level", s.Level, int32_t{0});
}

}  // namespace

bool CBkFolderItem::Read(const CIniFile& ini, const std::string& section, platform::Error* damage,
                         platform::Error* unread) {
    projects::SettingsReader reader(ini);
    // This program writes each of these keys into every folder section: a missing one is damage
    // (its default, say no file type for the folder, would have a run take nothing). Level alone
    // has an exact default, the depth of the entry's path (below), and may be missing.
    reader.RequireEveryKey();
    reader.MayBeAbsent("Level");
    ExchangeFolder(reader, section, *this);
    reader.RequireKey(section, kIncludeSizeKey);
    reader.RequireKey(section, kExcludeSizeKey);
    if (unread && !unread->IsSet())
        *unread = reader.Damage();
    // The run finds an entry's parent by its Level (CBkRootItem::FindParentFolder): one stored that
    // disagrees with the depth of its path would have the files below it take another entry's rules.
    const int depth = projects::GetPathDepth(RelativePath);
    if (!ini.GetString(section, "Level", "").empty() && !reader.Damage().IsSet() && Level != depth && unread &&
        !unread->IsSet())
        *unread = platform::Error("", ini.GetPath(),
                                  projects::DamagedKeyText(section, "Level",
                                                           "es " + std::to_string(Level) + " pero la ruta \"" +
                                                               RelativePath + "\" tiene profundidad " +
                                                               std::to_string(depth)));
    Level = depth;
    const bool includeWhole = IncludeList.Read(ini, section, kIncludeSizeKey, "FType_", damage);
    // the first damage found is the one reported
    platform::Error excludeDamage;
    const bool excludeWhole = ExcludeList.Read(ini, section, kExcludeSizeKey, "ExcFType_",
                                              damage ? &excludeDamage : nullptr);
    if (!excludeWhole && includeWhole && damage)
        *damage = excludeDamage;
    return includeWhole && excludeWhole;
}

bool CBkFolderItem::Write(CIniFile& ini, const std::string& section) const {
    projects::SettingsWriter writer(ini);
    ExchangeFolder(writer, section, *this);
    IncludeList.Write(ini, section, kIncludeSizeKey, "FType_");
    ExcludeList.Write(ini, section, kExcludeSizeKey, "ExcFType_");
    return true;
}

namespace projects {

int GetPathDepth(const std::string& path) {
    int depth = 1;
    size_t from = 0;
    for (;;) {
        const size_t slash = path.find('/', from);
        if (slash == std::string::npos || slash + 1 == path.size())
            break;
        if (slash != 0)
            ++depth;
        from = slash + 1;
    }
    return depth;
}

}  // namespace projects
