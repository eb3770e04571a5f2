#include "projects/stored/SettingsExchange.h"

namespace projects {

bool SettingsTextCheck::CheckText(std::string_view text, std::string_view what) {
    return CheckLineText(text, what, m_error);
}

}  // namespace projects
