#pragma once
// A benchmark tool's answer to a bad command line: what was wrong, then its usage; status 2.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

[[noreturn]] inline void ExitWithUsage(const char* tool, const char* usage, const std::string& problem) {
    if (!problem.empty())
        std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
    std::fputs(usage, stderr);
    std::exit(2);
}

}  // namespace bench
