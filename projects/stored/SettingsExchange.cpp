#include "projects/stored/SettingsExchange.h"

namespace projects {

void SettingsTextCheck::Check(std::string_view text, std::string_view what) {
    if (const platform::Status checked = CheckLineText(text, what); !checked)
        m_error = checked.GetError();
}

}  // namespace projects
