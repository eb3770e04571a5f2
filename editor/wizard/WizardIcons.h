#pragma once
// The wizard's icons by the numbers its pages and handlers give them.

#include <cstdint>

#include <QIcon>

namespace editor {

enum WizardIconId : uint16_t {
    kIconFolder = 380,
    kIconTemplate = 406,
    kIconMail = 407,
    kIconShell = 409,
    kIconAddFolder = 1016,
    kIconDeleteFolder = 1017,
    kIconEditFolder = 1018,
};

// The desktop theme's icon for the number, with a standard icon of the style where the theme has
// none; the null icon for a number not listed.
QIcon WizardIcon(int id);

}  // namespace editor
