#pragma once
// Runs a peer program of a test (xorriso, mkfs, losetup ...) without a shell.

#include <string>
#include <vector>

namespace testsupport {

// Runs argv[0] (found on PATH) with standard input from /dev/null, in a UTF-8 locale, in folder
// `cwd` when one is given. Returns its exit status, or -1 when it could not be started or did not
// exit normally. `output` receives what it wrote on its standard output, `errors` what it wrote on
// its standard error; given the same string, both go into it as the program wrote them.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr, std::string* errors = nullptr,
               const std::string& cwd = "");

// True when the program can be found on PATH.
bool HasProgram(const std::string& name);

}  // namespace testsupport
