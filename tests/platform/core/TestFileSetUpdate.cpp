#include "platform/core/FileSetUpdate.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

using testsupport::TempDir;

// What a crash left behind decides the outcome: a journal means the change happened, whatever part
// of it was already applied; staged files without one mean it never did.
TEST(FileSetUpdate, RecoverFinishesARecordedChangeAndDropsAnUnrecordedOne) {
    TempDir dir;
    dir.WriteFile("a", "old a");
    dir.WriteFile("b", "old b");
    dir.WriteFile("c", "old c");
    // Recorded, "a" already renamed, "b" still staged, "c" still to be removed.
    dir.WriteFile("a", "new a");
    dir.WriteFile(".save.b", "new b");
    dir.WriteFile(".save", "replace a\nreplace b\nremove c\nreplace ../escape\n");
    ASSERT_TRUE(platform::FileSetUpdate(dir.Path(), "save").Recover());
    EXPECT_EQ(dir.ReadFile("a"), "new a");
    EXPECT_EQ(dir.ReadFile("b"), "new b");
    EXPECT_FALSE(std::filesystem::exists(dir / "c"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".save"));

    // Staged but never recorded.
    dir.WriteFile(".save.a", "newer a");
    ASSERT_TRUE(platform::FileSetUpdate(dir.Path(), "save").Recover());
    EXPECT_EQ(dir.ReadFile("a"), "new a");
    EXPECT_FALSE(std::filesystem::exists(dir / ".save.a"));
}

TEST(FileSetUpdate, CommitReplacesAndRemovesTogether) {
    TempDir dir;
    dir.WriteFile("keep", "k");
    dir.WriteFile("gone", "g");
    platform::FileSetUpdate update(dir.Path(), "save");
    std::filesystem::copy_file(dir / "keep", update.Stage("new"));
    update.StageRemoval("gone");
    update.StageRemoval("never-there");
    ASSERT_TRUE(update.Commit());
    EXPECT_EQ(dir.ReadFile("new"), "k");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

    // A folder that cannot take the journal changes nothing and keeps no staged file.
    platform::FileSetUpdate missing(dir / "no-folder", "save");
    missing.StageRemoval("x");
    EXPECT_FALSE(missing.Commit());
}
