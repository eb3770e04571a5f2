/*
 * Checks the attribute word made from a file's name and mode, first from given values, then from
 * files on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/core/FileAttributes.h"
#include "tests/support/TempDir.h"

using namespace platform;

TEST(FileAttributes, WordFromNameAndMode) {
    struct Case {
        const char* name;
        mode_t mode;
        uint32_t word;
    };
    // A leading dot gives Hidden, and a mode with no write bit, such as 0444 or 0555, gives
    // ReadOnly. A FIFO is neither file nor folder and gets 0.
    const Case cases[] = {
        {"a.txt", S_IFREG | 0644, kAttrArchive},
        {"a.txt", S_IFREG | 0444, kAttrArchive | kAttrReadOnly},
        {".bashrc", S_IFREG | 0600, kAttrArchive | kAttrHidden},
        {".cache", S_IFDIR | 0755, kAttrDirectory | kAttrHidden},
        {"ro", S_IFDIR | 0555, kAttrDirectory | kAttrReadOnly},
        {"fifo", S_IFIFO | 0644, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttributeWord(c.name, c.mode), c.word) << c.name << " " << std::oct << c.mode;
}

TEST(FileAttributes, OfAPath) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile(".hidden", "x");
    chmod(file.c_str(), 0400);
    EXPECT_EQ(GetFileAttributesOf(file), kAttrArchive | kAttrHidden | kAttrReadOnly);
    // The slash at the end must not keep the folder from being found.
    EXPECT_EQ(GetFileAttributesOf(dir.Path() + "/"), kAttrDirectory);
    EXPECT_EQ(GetFileAttributesOf(dir / "missing"), kInvalidAttributes);
}
