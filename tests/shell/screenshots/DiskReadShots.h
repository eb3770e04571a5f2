#pragma once
// Pictures of the restore window and its dialogs (options, root folders, older archives), for
// scripts/screenshots.sh: offscreen each by itself, and on the desktop over the task monitor.

#include <QString>

#include <functional>

class QWidget;

namespace screenshots {

// Makes each restore window over `owner` in a folder of its own, hands it to `shoot` with its
// name, and closes it again; false when one was not written.
bool ShootDiskReadWindows(QWidget* owner, const std::function<bool(QWidget*, const char*)>& shoot);

}  // namespace screenshots
