#pragma once
// The one printf-style formatting helper: the program's texts are printf formats (from its text
// table, so the compiler cannot check them), and a text of any length comes out whole.

#include <string>

namespace common {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace common
