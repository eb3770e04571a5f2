#pragma once
// One folder pass of the new-project wizard as its pages share it. The template page starts a pass
// (its mode, its row, the handler of a handler row, and the include method the row suggests); the
// folder page edits the pass's folders; the include page takes the include method; the include
// and exclude pages edit the custom lists; the summary page makes the roots from it and empties
// the folders. The wizard holds one and hands it to those pages when it makes them; no other page
// sees it. Window thread only.

#include <vector>

#include "editor/wizard/CBkWizFolder.h"
#include "projects/project/CBkFolderItem.h"

class IBkFolderType;

struct CBkWizPass {
    // The pass's mode: CBkProjectWizard::WizMode.
    int m_nWizMode = 0;
    // The template page's row: a handler's id, CBkProjectWizard::kGroupIdBase + an include group's
    // index, or the custom row's index.
    int m_nTypeId = 0;
    // The handler chosen in a handler pass, or null.
    IBkFolderType* m_pFolderType = nullptr;
    // The include method of the pass's roots: 0 the listed types, 1 all files.
    int m_iIncludeMethod = 1;
    // The folders of the pass, in the order added.
    std::vector<CBkWizFolder> m_lstFolders;
    // The custom include and exclude lists of custom passes.
    CBkFolderItem m_CustomFolder{nullptr};
};
