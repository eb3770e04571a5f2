#pragma once
// The program's own icon: the icon theme's "quentobackup" where the program is installed, else the
// same drawing built into the program. The tray, every window's title and the about box show it.

#include <QIcon>

namespace shell {

QIcon ProgramIcon();

}  // namespace shell
