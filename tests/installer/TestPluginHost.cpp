// The host program as the maintainer scripts call it: arguments in, the stack printed top first,
// and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/installer/PluginLibraries.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// Each case starts the host as a process of its own with the library, the export and then the
// strings to push. The runtime folder is new and empty, so no instance lock can be found there and
// ZkCheckInstance has to answer 0.
TEST(PluginHost, ArgumentsInStackOutAndItsExitStatus) {
    testsupport::TempDir runtime;
    testsupport::EnvGuard env("XDG_RUNTIME_DIR", runtime.Path());
    const std::string& lib = installertest::kZkIExDll;
    // As many characters as the size has bytes, which leaves no room for the terminating zero;
    // substr(1) below is one shorter and just fits.
    const std::string tooLong(installer::kHostStringSize, 'a');
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string error;  // a part of what it says on its standard error
    };
    // Status 1 means that loading, finding or pushing failed, 2 that the arguments were
    // incomplete; both print no stack. GetCommonDesktop pushes an empty text, which shows as the
    // bare newline before b and a.
    const Case cases[] = {
        {"one result", {lib, "GetCommonStartup"}, 0, "/etc/xdg/autostart\n", ""},
        {"the last string lies on top", {lib, "ZkCheckInstance", "/usr/bin/QuentoBackup", "0"}, 0, "0\n", ""},
        {"strings the export leaves are printed top first", {lib, "GetCommonDesktop", "a", "b"}, 0, "\nb\na\n", ""},
        {"a string one byte short of the size", {lib, "ZkIsWinXP", tooLong.substr(1)}, 0, "1\n" + tooLong.substr(1) + "\n", ""},
        {"a string as long as the size is refused", {lib, "ZkIsWinXP", tooLong}, 1, "", "does not fit in 4096 bytes"},
        {"no such function", {lib, "ZkNoSuchExport"}, 1, "", "finding ZkNoSuchExport"},
        {"no such library", {"/nonexistent/libZk.so", "ZkIsWinXP"}, 1, "", "loading /nonexistent/libZk.so"},
        {"no function named", {lib}, 2, "", "usage: quentobackup-plugin-host LIBRARY FUNCTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{installertest::kHost};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string output, errors;
        EXPECT_EQ(testsupport::RunProgram(argv, &output, &errors), c.status) << errors;
        EXPECT_EQ(output, c.output);
        // An empty part is found at position 0 of any text, so the successful cases leave standard
        // error unchecked.
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
}

}  // namespace
