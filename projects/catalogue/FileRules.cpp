/*
 * Decides in steps whether a file is taken. ResolveFolderRules builds the folder's effective
 * rules, ClassifyByRules turns a file name into a verdict by the masks, and TakenByRules weighs
 * that verdict against the include method.
 */
#include "projects/catalogue/FileRules.h"

#include "platform/core/FileAttributes.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkRootItem.h"

namespace projects {

bool IsHiddenEntry(const CBkFileEntry& entry) {
    // Without known attributes the leading dot decides; once they are known, the name no longer
    // counts.
    if (entry.Attributes == platform::kInvalidAttributes)
        return !entry.FileName.empty() && entry.FileName.front() == '.';
    return (entry.Attributes & platform::kAttrHidden) != 0;
}

EntryState ClassifyByRules(const CBkFileEntry& entry, const CBkFolderItem& effective) {
    if (effective.ExcludeList.Match(entry.FileName, true) >= 0)
        return EntryState::Excluded;
    const int type = effective.IncludeList.Match(entry.FileName, false);
    // A hidden file needs the flag of the very type that matched it; another matching type is not
    // tried.
    if (type < 0 || (IsHiddenEntry(entry) && (effective.IncludeList[type].flags & projects::DetectChanges::kHiddenFiles) == 0))
        return EntryState::NotSelected;
    return IncludeTypeState(type);
}

bool TakenByRules(const CBkFileEntry& entry, EntryState verdict, const CBkFolderItem& effective) {
    switch (effective.iIncludeMethod) {
    case IncludeMethod::Matching:
        // This relies on the order of EntryState: the verdicts of include types lie above
        // NotSelected.
        return verdict > EntryState::NotSelected;
    case IncludeMethod::All:
        if (verdict > EntryState::NotSelected)
            return true;
        // Excluded ends as false here. A hidden file refused by its type can still be taken
        // through the folder's own option.
        return verdict == EntryState::NotSelected &&
               (!IsHiddenEntry(entry) || (effective.uDetectChanges & projects::DetectChanges::kHiddenFiles) != 0);
    case IncludeMethod::FolderExcluded:
        break;
    }
    return false;
}

bool ResolveFolderRules(CBkRootItem& root, const std::string& relativePath, const CBkFolderItem* own,
                        CBkFolderItem& effective) {
    const CBkFolderItem& start = own ? *own : *root.FindParentFolder(relativePath);
    root.InheritFrom(start, effective);
    // Set after inheriting, so that the result names the requested folder even when an ancestor
    // supplied the rules.
    effective.RelativePath = relativePath;
    return own != nullptr || (start.bRecursive && start.iIncludeMethod != IncludeMethod::FolderExcluded);
}

}  // namespace projects
