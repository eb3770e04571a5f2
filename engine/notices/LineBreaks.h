#pragma once
// Lines of a notice's text broken at words, so that a window shows "puede ser inconsistente" whole
// on one line or the next, never "pu" and "ede".

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// `text` with `lineBreak` put in wherever a line would hold more than `width` characters (UTF-8):
// at the last blank that fits (the blank gives its place to the break), else after the last "/"
// that fits (a path has no blanks), else after `width` characters. A text no longer than the width
// comes back as it stands.
std::string BreakAtWords(std::string_view text, size_t width, std::string_view lineBreak);

}  // namespace engine
