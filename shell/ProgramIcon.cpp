/*
 * Looks the icon up in the theme, with a built-in SVG as fallback.
 */
#include "shell/ProgramIcon.h"

namespace shell {

QIcon ProgramIcon() {
    return QIcon::fromTheme(QStringLiteral("quentobackup"), QIcon(QStringLiteral(":/quentobackup/quentobackup.svg")));
}

}  // namespace shell
