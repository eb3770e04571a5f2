#include <gtest/gtest.h>

#include "platform/core/TextParts.h"

using namespace platform;

TEST(TextParts, FolderAndLastPartSplitAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
        const char* last;
    } cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt"},
        {"/a/b/", "/a/b", ""},
        {"/a", "/", "a"},
        {"/", "/", ""},
        {"name", "", "name"},
        {"", "", ""},
        {"rel/x", "rel", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(LastPart(c.path), c.last) << c.path;
    }
    // Two levels up, as the archive index names a disk set's project.
    EXPECT_EQ(LastPart(FolderOf(FolderOf("/media/Backup/Docs/1700000000/Docs.zip"))), "Docs");
}

TEST(TextParts, NormalPathResolvesDotsByTextOnly) {
    EXPECT_EQ(NormalPath("/usr/bin/../share//quentobackup/./templates"), "/usr/share/quentobackup/templates");
    EXPECT_EQ(NormalPath("/a/b/"), "/a/b/");
    EXPECT_EQ(NormalPath("/a/./b/.."), "/a/");
}

TEST(TextParts, TrimmedAndSkipLeadingSpace) {
    EXPECT_EQ(Trimmed("  \t/home/ana \r\n"), "/home/ana");
    EXPECT_EQ(Trimmed(" \r\n\t "), "");
    EXPECT_EQ(Trimmed("a b"), "a b");
    EXPECT_EQ(SkipLeadingSpace(" \t\v[Main] "), "[Main] ");
    EXPECT_EQ(SkipLeadingSpace("   "), "");
}
