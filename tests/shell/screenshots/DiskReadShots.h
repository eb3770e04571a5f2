#pragma once
// Pictures of the restore window and its dialogs (options, root folders, older archives), for
// scripts/screenshots.sh: offscreen each by itself, and on the desktop over the task monitor.

#include <QString>

#include <functional>

class QWidget;

namespace screenshots {

using Shoot = std::function<bool(QWidget*, const char*)>;

// Makes each restore window over `owner` in a folder of its own, hands it to `shoot` with its
// name, and closes it again; a window with a tool tip shown over it goes to `shootWithTip`. False
// when one was not written.
bool ShootDiskReadWindows(QWidget* owner, const Shoot& shoot, const Shoot& shootWithTip);

}  // namespace screenshots
