// The sheet's part in the summary page: a new root's type lists made from the ticks of the include
// and exclude pages.

#include <string_view>

#include "editor/wizard/CBkProjectWizard.h"
#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "gui/widgets/CCheckListCtrl.h"
#include "projects/filetypes/FileMask.h"
#include "projects/project/CBkFolderItem.h"

namespace {

// The number of a type made from a mask the desktop does not register.
constexpr int32_t kUnregisteredFlags = 34;

}  // namespace

void CBkProjectWizard::FillRootMasks(const CCheckListCtrl& list, CBkFolderItem& folder, bool include) {
    const int typeId = m_pass.m_nTypeId;
    const CFileTypeGroup* group = include ? IncludeGroupOf(typeId) : ExcludeGroupOf(typeId);
    if (!group)
        return;
    const CBkProjectTemplate* held = group->Source.empty() ? nullptr : HoldTemplate(group->Source);
    const CBkFileTypeList* templateTypes = !held ? nullptr : include ? &held->IncludeTypes : &held->ExcludeTypes;
    CBkFileTypeList& target = include ? folder.IncludeList : folder.ExcludeList;
    target.RemoveAll();
    const int rows = list.topLevelItemCount();
    for (int row = 0; row < rows; ++row) {
        if (list.GetCheckState(row) != CCheckListCtrl::kChecked)
            continue;
        // The rows were filled from the same list in the same order; a row beyond it (the file
        // changed on disk since) has no type.
        if (templateTypes) {
            if (row < templateTypes->GetSize())
                target.Add(templateTypes->GetAt(row));
            continue;
        }
        if (row >= static_cast<int>(group->Types.size()))
            break;
        for (std::string_view mask : projects::SplitMasks(group->Types[static_cast<size_t>(row)].second))
            target.Add(CFileTypeSelectDialog::RegisteredTypeFor(std::string(mask), kUnregisteredFlags));
    }
}
