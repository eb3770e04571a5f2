#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/FolderPlace.h"
#include "tests/support/TempDir.h"

using namespace platform;

TEST(FolderPlaceTest, APathHasOneSpelling) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "/a/b"},     {"/a//b", "/a/b"},   {"//a/b/", "/a/b"}, {"/a/./b/.", "/a/b"},
        {"/a/b///", "/a/b"},  {"/", "/"},          {"//", "/"},        {"/a/../b", "/a/../b"},
        {"a//b/", "a/b"},     {"", ""},
    };
    for (const auto& [typed, normal] : cases)
        EXPECT_EQ(NormalFolderPath(typed), normal) << typed;
}

TEST(FolderPlaceTest, LinksAndSpellingsReachTheSameFolder) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "a/b");
    std::filesystem::create_directory_symlink(dir / "a", dir / "link");
    const FolderPlace a = FolderPlace::Of(dir / "a");
    EXPECT_TRUE(FolderPlace::Of(dir / "link").IsSame(a));
    EXPECT_TRUE(FolderPlace::Of(dir.Path() + "//a/").IsSame(a));
    EXPECT_TRUE(FolderPlace::Of(dir / "link/b").IsWithin(a));
    EXPECT_FALSE(a.IsWithin(FolderPlace::Of(dir / "link/b")));
    EXPECT_TRUE(FolderPlace::Of(dir / "link/b/new/deeper").IsWithin(FolderPlace::Of(dir / "a/b/new")));
    EXPECT_FALSE(FolderPlace::Of(dir / "a/b/newer").IsWithin(FolderPlace::Of(dir / "a/b/new")));
    EXPECT_FALSE(FolderPlace::Of(dir / "a/b").IsWithin(FolderPlace::Of(dir / "a/b/new")));
}
