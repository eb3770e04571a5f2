#pragma once
// The plug-in host: what `quentobackup-plugin-host LIBRARY FUNCTION [STRING...]` does, so that the
// package's maintainer scripts (and the tests) can call an export of an installer plug-in. It
// loads the library, pushes the strings in the order given (the last one ends on top, where an
// export finds its first input), calls the export with the host's string size, and takes every
// entry off the stack afterwards, top first.

#include <string>
#include <vector>

namespace installer {

// One stack entry's text, terminator included: a Linux path of the longest kind fits.
inline constexpr int kHostStringSize = 4096;

struct HostOutcome {
    bool called = false;             // false: `error` says why nothing was called
    std::vector<std::string> stack;  // what the export left, top first
    std::string error;
};

// A string that does not fit in `stringSize` is refused whole: nothing is called then.
HostOutcome CallPluginFunction(const std::string& library, const std::string& function,
                               const std::vector<std::string>& strings, int stringSize = kHostStringSize);

}  // namespace installer
