#pragma once
// Where a restore puts each root folder of the catalogue.

#include <string>
#include <vector>

#include "platform/ui/Questions.h"

namespace engine {

// A root folder files may be written below: absolute, ended by "/", every component a plain name
// (no "." or ".." and no empty one).
bool IsPlainAbsoluteFolder(const std::string& path);

// The rows' folders moved below `destination` (nothing when it is empty): one row goes to the
// destination itself, each of several below it by its own path. A row whose folder is not a
// plain absolute folder stays as it is, for the restore to refuse.
void MoveRootsBelow(const std::string& destination, std::vector<platform::ui::FolderRow>& rows);

}  // namespace engine
