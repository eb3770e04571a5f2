/*
 * Holds the texts in one map built on first use, so a text can be set whichever code asks first; a
 * lookup copies it out.
 */
#include "gui/widgets/StringResources.h"

#include <map>

namespace gui {

namespace {

std::map<int, std::string>& Table() {
    static std::map<int, std::string> table;
    return table;
}

}  // namespace

void SetStringResource(int id, std::string text) { Table()[id] = std::move(text); }

bool LoadStringResource(int id, std::string& text) {
    const auto found = Table().find(id);
    if (found == Table().end())
        return false;
    text = found->second;
    return true;
}

}  // namespace gui
