#pragma once
// The program's own files in a project's folder (its settings, its password, its catalogue) are
// never read or written through a link, nor is a link at their name replaced by one of them: a link
// there, one that leads nowhere included, is refused and named.

#include <string>

#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"

namespace projects {

// The refusal of a link at `path`; none where no link stands.
platform::Error LinkRefusedAt(const std::string& path);
// The same where `there` is what a look that answers for a link (QueryPath with Links::NoFollow,
// QueryPathIn) found at `path`.
platform::Error LinkRefusedBy(const platform::Result<platform::PathInfo>& there, const std::string& path);

}  // namespace projects
