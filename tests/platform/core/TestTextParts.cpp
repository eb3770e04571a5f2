/*
 * Checks the path, trimming and UTF-8 helpers on literal strings alone, so no file or folder has
 * to exist. The tests share no state; the path-splitting and UTF-8 ones walk tables that pair an
 * input with its exact result.
 */
#include <gtest/gtest.h>

#include "platform/core/TextParts.h"

using namespace platform;

// The separator belongs to neither part, except that the root keeps it: "/a" gives "/" and "a".
// Without a separator the folder is empty, not ".".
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
    // The "." drops out and ".." cancels "b", so the result ends in a slash though the input does
    // not.
    EXPECT_EQ(NormalPath("/a/./b/.."), "/a/");
}

TEST(TextParts, TrimSpaceAtTheEndsNamed) {
    EXPECT_EQ(Trimmed("  \t/home/ana \r\n"), "/home/ana");
    EXPECT_EQ(Trimmed(" \r\n\t "), "");
    EXPECT_EQ(Trimmed("a b"), "a b");
    EXPECT_EQ(Trimmed("\v\f x \f\v"), "x");
    EXPECT_EQ(TrimSpace(" \t\v[Main] ", TrimEnds::Front), "[Main] ");
    EXPECT_EQ(TrimSpace("   ", TrimEnds::Front), "");
    // Trimming stops at the ";", so the space before it stays, as does the leading one.
    EXPECT_EQ(TrimSpace(" Docs ;\r\n", TrimEnds::Back), " Docs ;");
    EXPECT_EQ(TrimSpace("   ", TrimEnds::Back), "");
}

// Strict UTF-8, as Python's and Qt's decoders take it.
TEST(TextParts, Utf8SequencesAsStrictDecodersTakeThem) {
    const struct {
        std::string text;
        // 0 means that no valid sequence starts there.
        size_t length;  // of the sequence at the start
    } cases[] = {
        {"a", 1},
        {"\xc3\xb1", 2},
        {"\xe2\x82\xac", 3},
        {"\xf0\x9f\x98\x80", 4},
        {"\xc0\xaf", 0},              // overlong '/'
        {"\xe0\x80\xaf", 0},          // overlong
        {"\xed\xa0\x80", 0},          // a surrogate
        {"\xf4\x90\x80\x80", 0},      // above U+10FFFF
        {"\xc3", 0},                  // cut short
        {"\xe9t\xe9", 0},            // Latin-1
        {"\xff", 0},
        {"\x80", 0},                  // a continuation byte alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8SequenceLength(c.text, 0), c.length) << ::testing::PrintToString(c.text);
        // This comparison works because a valid row holds exactly one sequence; a row such as "ab"
        // with length 1 would fail here.
        EXPECT_EQ(IsValidUtf8(c.text), c.length == c.text.size()) << ::testing::PrintToString(c.text);
    }
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("a\xc3\xb1o \xe2\x82\xac"));
}
