// quentobackup-plugin-host LIBRARY FUNCTION [STRING...]
// Calls FUNCTION of the installer plug-in LIBRARY (a path) with the STRINGs on its stack, the last
// one on top, and prints what the stack holds afterwards, one entry a line, top first.
// Exit status: 0 called, 1 nothing called (the library, the function or a string refused), 2 usage.
#include <cstdio>
#include <string>
#include <vector>

#include "installer/PluginHost.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quentobackup-plugin-host LIBRARY FUNCTION [STRING...]\n");
        return 2;
    }
    const std::vector<std::string> strings(argv + 3, argv + argc);
    const installer::HostOutcome outcome = installer::CallPluginFunction(argv[1], argv[2], strings);
    if (!outcome.called) {
        std::fprintf(stderr, "quentobackup-plugin-host: %s\n", outcome.error.c_str());
        return 1;
    }
    for (const std::string& entry : outcome.stack)
        std::printf("%s\n", entry.c_str());
    return 0;
}
