/*
 * Exercises a map from backup roots to replacement paths, which can be searched by root or by a
 * folder tied to that root. One map is carried through the whole test, so each step relies on the
 * entries made before it: roots first, then their paths, then their folders.
 */
#include <gtest/gtest.h>

#include "projects/project/CZkBkRootPathMap.h"

namespace {

// The map only compares the pointers; it never looks at what they point to.
const CBkRootItem* Root(int n) { return reinterpret_cast<const CBkRootItem*>(static_cast<uintptr_t>(0x1000 * n)); }
// The smaller step keeps these values apart from the Root ones for the numbers used here.
const CBkFileListFolder* Folder(int n) { return reinterpret_cast<const CBkFileListFolder*>(static_cast<uintptr_t>(0x10 * n)); }

TEST(RootPathMap, MapsRootsAndFindsThemByRootOrFolder) {
    CZkBkRootPathMap map;
    map.AddRoot(nullptr);
    map.AddRoot(Root(1));
    map.AddRoot(Root(1));
    EXPECT_EQ(map.GetCount(), 1);

    std::string path = "untouched";
    // Starts at neither 0 nor 1, so the later checks prove that a successful search wrote it.
    uint8_t mapped = 7;
    EXPECT_FALSE(map.FindByRoot(nullptr, path, mapped));
    EXPECT_FALSE(map.FindByRoot(Root(2), path, mapped));
    EXPECT_EQ(path, "untouched");
    ASSERT_TRUE(map.FindByRoot(Root(1), path, mapped));
    // A root without a mapped path is still found, with an empty path and 0.
    EXPECT_EQ(path, "");
    EXPECT_EQ(mapped, 0);

    EXPECT_FALSE(map.SetMappedPath(nullptr, "/snap/"));
    EXPECT_TRUE(map.SetMappedPath(Root(1), "/snap/1/"));
    EXPECT_TRUE(map.SetMappedPath(Root(2), "/snap/2/"));  // added on the way
    EXPECT_EQ(map.GetCount(), 2);
    ASSERT_TRUE(map.FindByRoot(Root(2), path, mapped));
    EXPECT_EQ(path, "/snap/2/");
    EXPECT_EQ(mapped, 1);

    EXPECT_FALSE(map.SetFolderId(Root(1), nullptr));
    // Unlike SetMappedPath, this does not add an unknown root.
    EXPECT_FALSE(map.SetFolderId(Root(3), Folder(1)));
    EXPECT_TRUE(map.SetFolderId(Root(1), Folder(1)));
    EXPECT_TRUE(map.SetFolderId(Root(2), Folder(2)));
    ASSERT_TRUE(map.FindByFolder(Folder(1), path, mapped));
    EXPECT_EQ(path, "/snap/1/");
    // The entry found last is remembered; an addition in between must not make it answer wrongly.
    map.AddRoot(Root(4));
    ASSERT_TRUE(map.FindByFolder(Folder(2), path, mapped));
    EXPECT_EQ(path, "/snap/2/");
    EXPECT_FALSE(map.FindByFolder(Folder(9), path, mapped));
    EXPECT_FALSE(map.FindByFolder(nullptr, path, mapped));
    ASSERT_TRUE(map.FindByRoot(Root(4), path, mapped));
    EXPECT_EQ(mapped, 0);
}

}  // namespace
