// The package a user builds with the README's command (scripts/package.sh: a Release build with
// Debian's hardening flags, in build/package of the source tree): lintian, pedantic and with its
// informational tags, has nothing to say of it beyond what the package's overrides explain, and an
// override that matches nothing would be a warning of its own.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

TEST(Package, TheReleasePackageLeavesLintianNothingToSay) {
    if (!testsupport::HasProgram("lintian"))
        GTEST_SKIP() << "lintian is not installed (scripts/packages.d/package.txt)";
    testsupport::TempDir output;
    std::string built, errors;
    const int status =
        testsupport::RunProgram({QB_SOURCE_DIR "/scripts/package.sh", "--output", output.Path()}, &built, &errors);
    ASSERT_EQ(status, 0) << errors;
    const std::string package = built.substr(0, built.find('\n'));
    ASSERT_FALSE(package.empty()) << errors;

    std::string said;
    const int verdict =
        testsupport::RunProgram({"lintian", "--pedantic", "-I", "-E", "--fail-on", "error,warning,info,pedantic", package},
                                &said, &said);
    // lintian says so when it runs as root, as CI does
    said = std::regex_replace(said, std::regex("running with root privileges is not recommended!\n"), "");
    EXPECT_EQ(said, "");
    EXPECT_EQ(verdict, 0) << said;
}

}  // namespace
