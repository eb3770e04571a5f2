#pragma once
// The value of one "name: value" line of the driver's output; empty when there is none.

#include <string>

namespace testsupport {

inline std::string OutputLine(const std::string& output, const std::string& name) {
    const std::string text = "\n" + output;
    const size_t at = text.find("\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    const size_t start = at + name.size() + 3;
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace testsupport
