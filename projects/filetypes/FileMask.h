#pragma once
// File-type masks (*.doc, *.tar.gz, report.txt) compare without regard to case, as they always have,
// even though file names themselves compare exactly on this platform. Texts are UTF-8; case folding
// follows Unicode simple lower-casing and does not depend on the process locale.

#include <string>
#include <string_view>

namespace projects {

// The text in lower case.
std::string LowerText(std::string_view text);

// <0, 0 or >0 as `a` sorts before, with or after `b` when case is ignored.
int CompareNoCase(std::string_view a, std::string_view b);

// The shell's wildcard test: `spec` is one mask or several separated by ";" (blanks before each mask
// are skipped). "*" stands for any run of characters, "?" for exactly one, anything else for itself
// in either case. "*.*" matches every name, with or without a dot. An empty spec matches nothing.
bool PathMatchSpec(std::string_view name, std::string_view spec);

}  // namespace projects
