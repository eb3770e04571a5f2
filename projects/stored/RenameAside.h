#pragma once
// Moving a file or folder aside in one step, to the first free name of a series ("x.damaged",
// "x.damaged.1", ...): nothing that is there already is replaced.

#include <functional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/HeldFolder.h"

namespace projects {

// Renames `path` to nameFor(0), or nameFor(1), ... when that name is taken (up to 1000 tries).
// The name it now has, or the rename's failure.
platform::Result<std::string> RenameAside(const std::string& path, const std::function<std::string(int)>& nameFor);
// The same for the entry `name` of the folder held, renamed through it to a name nameFor gives
// there (a plain name), never through the folder's path.
platform::Result<std::string> RenameAsideIn(const platform::HeldFolder& folder, const std::string& name,
                                            const std::function<std::string(int)>& nameFor);

}  // namespace projects
