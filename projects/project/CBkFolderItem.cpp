#include "projects/project/CBkFolderItem.h"

#include "common/CIniFile.h"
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
        if (const platform::Status checked = projects::CheckFieldText(*text, "The file type text \"" + *text + "\"");
            !checked)
            return checked.GetError();
    return (exclude ? ExcludeList : IncludeList).InsertSorted(type);
}

bool CBkFolderItem::Read(const CIniFile& ini, const std::string& section, platform::Error* damage) {
    RelativePath = ini.GetString(section, "RelativePath", "");
    uDetectChanges = static_cast<uint32_t>(ini.GetInt(section, "uDetectChanges", 38));
    bRecursive = ini.GetBool(section, "bRecursive", true);
    iIncludeMethod = static_cast<projects::IncludeMethod>(ini.GetInt(section, "iIncludeMethod", 0));
    Level = ini.GetInt(section, "Level", 0);
    if (Level == 0)
        Level = projects::GetPathDepth(RelativePath);
    const bool includeWhole = IncludeList.Read(ini, section, "FileTypesList_Size", "FType_", damage);
    // the first damage found is the one reported
    platform::Error excludeDamage;
    const bool excludeWhole = ExcludeList.Read(ini, section, "ExcFileTypesList_Size", "ExcFType_", &excludeDamage);
    if (!excludeWhole && includeWhole && damage)
        *damage = excludeDamage;
    return includeWhole && excludeWhole;
}

bool CBkFolderItem::Write(CIniFile& ini, const std::string& section) const {
    ini.SetString(section, "RelativePath", RelativePath);
    ini.SetInt(section, "uDetectChanges", static_cast<int>(uDetectChanges));
    ini.SetBool(section, "bRecursive", bRecursive);
    ini.SetInt(section, "iIncludeMethod", static_cast<int>(iIncludeMethod));
    ini.SetInt(section, "Level", Level);
    IncludeList.Write(ini, section, "FileTypesList_Size", "FType_");
    ExcludeList.Write(ini, section, "ExcFileTypesList_Size", "ExcFType_");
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
