/*
 * Builds each button's tooltip from its verb and the word include or exclude, the same text on two
 * lines, and sets it under the caller's control id.
 */
#include "gui/filetypes/MaskButtonTips.h"

#include <string>

#include "gui/widgets/CToolTipMap.h"

namespace gui {

void SetMaskButtonTips(CToolTipMap& tips, bool include, int addId, int editId, int deleteId) {
    const std::string kind = include ? "include" : "exclude";
    tips.SetToolText(addId, "Add " + kind + " filemask\nAdd " + kind + " filemask");
    tips.SetToolText(editId, "Edit " + kind + " filemask\nEdit " + kind + " filemask");
    tips.SetToolText(deleteId, "Delete " + kind + " filemask\nDelete " + kind + " filemask");
}

}  // namespace gui
