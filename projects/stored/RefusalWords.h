#pragma once
// The words of a refused value, shared by the checks of typed values (TypedValues.h) and the rule
// of a project's roots (projects/project/RootNesting.h): the value named between double quotes, a
// folder named with its closing "/", and the refusal itself.

#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace projects {

// A refused value: the text alone ("<what> <problem>"), which the windows show as it is.
platform::Status RefusedValue(std::string_view what, std::string_view problem);

// The text between double quotes, as a message names a value.
std::string QuotedValue(std::string_view text);

// The path with one "/" at the end, so that a prefix test speaks of whole folder names.
std::string FolderWithSlash(std::string_view path);

}  // namespace projects
