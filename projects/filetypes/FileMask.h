#pragma once
// File-type masks (*.doc, *.tar.gz, report.txt) compare without regard to case, as they always have,
// even though file names themselves compare exactly on this platform. Texts are UTF-8; case folding
// follows Unicode simple lower-casing and does not depend on the process locale.

#include <string>
#include <string_view>
#include <vector>

namespace projects {

// The text in lower case.
std::string LowerText(std::string_view text);

// <0, 0 or >0 as `a` sorts before, with or after `b` when case is ignored.
int CompareNoCase(std::string_view a, std::string_view b);

// The shell's wildcard test: `spec` is one mask or several separated by ";" (blanks before each mask
// are skipped). "*" stands for any run of characters, "?" for exactly one, anything else for itself
// in either case. "*.*" matches every name, with or without a dot. An empty spec matches nothing.
bool PathMatchSpec(std::string_view name, std::string_view spec);

// The masks of a spec as PathMatchSpec reads them: split at ";", blanks before each skipped,
// empty ones left out.
std::vector<std::string_view> SplitMasks(std::string_view spec);

}  // namespace projects

namespace projects {

// How a mask typed for a new or edited file type reads.
enum class TypeMaskCheck {
    Ok,
    Empty,
    Malformed,  // no ".", a "." first or last, or a mask that would take every file
};

// A mask as a person typed it (trimmed): lower-cased when it has "*" or "?" (such masks ignore
// case), kept as it is when it is a file's own name (that name alone, with its case).
std::string TypedMask(std::string_view typed);

// Checks a mask already trimmed and made by TypedMask: it needs a "." after its first character that is
// not its last one. A type is for some files only, so a mask that matches every name (alone or as
// one of its ";"-separated masks) is malformed too.
TypeMaskCheck CheckTypeMask(std::string_view mask);

// True when one of the ";"-separated masks of `maskList` matches every file name, as PathMatchSpec
// reads them: "*.*", or only stars with at most one "?" (a name has at least one character).
bool MatchesEveryName(std::string_view maskList);

}  // namespace projects
