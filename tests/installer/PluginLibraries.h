#pragma once
// The built plug-ins and their host, and a string stack to hand an export directly.

#include <string>
#include <vector>

#include "installer/PluginHost.h"

namespace installertest {

inline const std::string kZkIExDll = QB_ZKIEXDLL;
inline const std::string kZkNtfs = QB_ZKNTFS;
inline const std::string kHost = QB_PLUGIN_HOST;

// One call of an export: the stack given bottom first, as the host takes its strings.
struct StackCase {
    const char* name;
    std::string function;
    std::vector<std::string> stackIn;
    int stringSize;
    std::vector<std::string> stackOut;  // top first
};

}  // namespace installertest
