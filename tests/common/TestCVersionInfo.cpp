/*
 * Checks how recorded version texts are shortened and looked up, and which version the running
 * program and other files report. Fixed pairs go in through a subclass, so the formatting is
 * tested apart from reading a file, while the later tests use the default and path constructors.
 */
#include "common/CVersionInfo.h"

#include <gtest/gtest.h>

namespace {

class RecordedVersion : public CVersionInfo {
public:
    RecordedVersion(const std::string& product, const std::string& file)
        : CVersionInfo({{"ProductVersion", product}, {"FileVersion", file}}) {}
};

TEST(CVersionInfo, ShortensTheProductVersion) {
    // With true the second and third numbers are joined without a dot, so "1, 2, 3, 4" gives
    // "1.23"; the fourth is dropped, and missing numbers add no dots.
    struct Case {
        const char* product;
        const char* joined;
        const char* plain;
    } cases[] = {
        {"1, 2, 3, 4", "1.23", "1.2"},
        {"1.2.3.4", "1.23", "1.2"},
        {"5", "5", "5"},
        {"1.2", "1.2", "1.2"},
        {"1.2.3", "1.23", "1.2"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        RecordedVersion version(c.product, "");
        EXPECT_EQ(version.GetProductVersion(true), c.joined) << c.product;
        EXPECT_EQ(version.GetProductVersion(false), c.plain) << c.product;
    }
}

TEST(CVersionInfo, FileVersionAndValues) {
    RecordedVersion version("1, 2, 3, 4", "1, 2, 3, 4");
    EXPECT_EQ(version.GetFileVersion(), "1.2.3.4");
    // Values come back as recorded, commas included; one or two leading backslashes are accepted,
    // and an unrecorded name gives an empty text.
    EXPECT_EQ(version.GetValue("\\ProductVersion"), "1, 2, 3, 4");
    EXPECT_EQ(version.GetValue("\\\\FileVersion"), "1, 2, 3, 4");
    EXPECT_EQ(version.GetValue("\\CompanyName"), "");
}

TEST(CVersionInfo, OwnProgramCarriesTheBuildVersion) {
    const std::string build = std::to_string(QB_VERSION_MAJOR) + "." + std::to_string(QB_VERSION_MINOR) + "." +
                              std::to_string(QB_VERSION_PATCH);
    CVersionInfo own;
    EXPECT_EQ(own.GetFileVersion(), build + ".0");
    EXPECT_EQ(own.GetProductVersion(false), std::to_string(QB_VERSION_MAJOR) + "." + std::to_string(QB_VERSION_MINOR));
    // On Linux this path links to the running executable, so both constructors must agree.
    EXPECT_EQ(CVersionInfo("/proc/self/exe").GetFileVersion(), build + ".0");
}

TEST(CVersionInfo, OtherFilesHaveNone) {
    for (const char* file : {"/bin/sh", "/no/such/file"}) {
        CVersionInfo other(file);
        EXPECT_EQ(other.GetProductVersion(true), "") << file;
        EXPECT_EQ(other.GetFileVersion(), "") << file;
        EXPECT_EQ(other.GetValue("\\ProductVersion"), "") << file;
    }
}

}  // namespace
