#pragma once
// The tooltips of the add, edit and delete buttons beside a list of include or exclude file masks,
// which the editor's mask pages and the wizard's type-list pages both show.

class CToolTipMap;

namespace gui {

void SetMaskButtonTips(CToolTipMap& tips, bool include, int addId, int editId, int deleteId);

}  // namespace gui
