#include "platform/core/FileSetUpdate.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/core/FileSystem.h"
#include "platform/core/HeldFolder.h"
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

// An update of a held folder moved away as it commits, with a link to another folder holding files
// of the same names put at its path: the change is made in the folder held, and so is a later
// Recover's; what the link leads to is left alone.
TEST(FileSetUpdate, AHeldFolderIsUpdatedWhereItWentWhateverStandsAtItsPath) {
    namespace fs = std::filesystem;
    TempDir dir;
    dir.WriteFile("folder/gone", "g");
    dir.WriteFile("elsewhere/gone", "hers");
    dir.WriteFile("elsewhere/.save.stale", "hers");
    platform::Result<platform::HeldFolder> held = platform::HeldFolder::Open(dir / "folder");
    ASSERT_TRUE(held);
    platform::FileSetUpdate update(*held, "save");
    ASSERT_TRUE(update.StageContent("new", "n", 0600));
    update.StageRemoval("gone");
    platform::FileSetUpdate::StepHook = [&](platform::FileSetUpdate::Step step) {
        if (step == platform::FileSetUpdate::Step::Staged) {
            fs::rename(dir / "folder", dir / "moved");
            fs::create_directory_symlink(dir / "elsewhere", dir / "folder");
        }
    };
    const platform::Status committed = update.Commit();
    platform::FileSetUpdate::StepHook = nullptr;
    ASSERT_TRUE(committed) << committed.GetError().Text();
    EXPECT_EQ(dir.ReadFile("moved/new"), "n");
    EXPECT_FALSE(fs::exists(dir / "moved/gone"));

    dir.WriteFile("moved/.save.new", "newer");
    dir.WriteFile("moved/.save", "replace new\n");
    ASSERT_TRUE(platform::FileSetUpdate(*held, "save").Recover());
    EXPECT_EQ(dir.ReadFile("moved/new"), "newer");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "moved"), {}), 1);
    EXPECT_EQ(dir.ReadFile("elsewhere/gone"), "hers");
    EXPECT_EQ(dir.ReadFile("elsewhere/.save.stale"), "hers");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "elsewhere"), {}), 2);
}
