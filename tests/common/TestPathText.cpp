/*
 * Checks helpers that split, change and join paths purely as text, so the paths in the tables need
 * not exist. The separator is a slash, and the drive part is expected to be empty throughout.
 */
#include "common/PathText.h"

#include <gtest/gtest.h>

namespace {

TEST(PathText, SplitsAtTheLastSeparatorAndTheLastDot) {
    // The folder part keeps its trailing slash, so folder and name put together give the path
    // again. A dot in a folder name, as in /x.d/file, does not start an extension.
    struct Case {
        const char* path;
        const char* dir;
        const char* nameExt;
        const char* ext;
    } cases[] = {
        {"/a/b/f.txt", "/a/b/", "f.txt", ".txt"},
        {"/a/b", "/a/", "b", ""},  // the last part counts as a file name
        {"/a/b/", "/a/b/", "", ""},
        {"f.txt", "", "f.txt", ".txt"},
        {"a.b.c", "", "a.b.c", ".c"},
        {"/home/ana/.bashrc", "/home/ana/", ".bashrc", ""},  // a hidden file has no extension
        {"/home/ana/.config.bak", "/home/ana/", ".config.bak", ".bak"},
        {"/x.d/file", "/x.d/", "file", ""},
        {"/", "/", "", ""},
        {"", "", "", ""},
        {"name.", "", "name.", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::GetFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(common::GetFileNameExt(c.path), c.nameExt) << c.path;
        EXPECT_EQ(common::GetFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(common::GetFileDrive(c.path), "") << c.path;
    }
}

TEST(PathText, ChangesTheExtension) {
    // The new extension may come with or without its dot, and an empty one removes the old one
    // with its dot. Only the last extension is replaced: a.b.c becomes a.b.z01.
    struct Case {
        const char* path;
        const char* ext;
        const char* result;
    } cases[] = {
        {"/x/f.txt", "lst", "/x/f.lst"},
        {"/x/f.txt", ".lst", "/x/f.lst"},
        {"/x/f.txt", "", "/x/f"},
        {"/x/f", "zip", "/x/f.zip"},
        {"/x/a.b.c", ".z01", "/x/a.b.z01"},
        {"/x/.profile", "bak", "/x/.profile.bak"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::ChangeFileExt(c.path, c.ext), c.result) << c.path << " " << c.ext;
}

TEST(PathText, RelativeDirCutsALeadingPrefixOnly) {
    // The file name is dropped and the base cut off the front: /home/ana/docs/ less /home/ana
    // leaves /docs/. A base that ends in a slash takes that slash along.
    EXPECT_EQ(common::GetRelativeDir("/home/ana/docs/a.txt", "/home/ana"), "/docs/");
    EXPECT_EQ(common::GetRelativeDir("/home/ana/a.txt", "/home/ana/"), "");
    EXPECT_EQ(common::GetRelativeDir("/srv/docs/a.txt", "/home/ana"), "/srv/docs/");
    EXPECT_EQ(common::GetRelativeDir("/home/Ana/x/a.txt", "/home/ana"), "/home/Ana/x/");  // case counts
}

TEST(PathText, TrailingSeparators) {
    // Empty text stays empty, since adding a slash would turn it into the root; a lone slash is
    // the root and is not removed.
    struct Case {
        const char* text;
        const char* added;
        const char* removed;
    } cases[] = {
        {"", "", ""},
        {"/", "/", "/"},
        {"/a", "/a/", "/a"},
        {"/a/", "/a/", "/a"},
        {"/a//", "/a//", "/a/"},  // only one goes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::AddBackslash(c.text), c.added) << c.text;
        EXPECT_EQ(common::RemoveBackslash(c.text), c.removed) << c.text;
    }
}

TEST(PathText, JoinPutsTheNameInsideTheFolder) {
    EXPECT_EQ(common::JoinPath("/media/stick/Backup", "Project.zip"), "/media/stick/Backup/Project.zip");
    EXPECT_EQ(common::JoinPath("/media/stick/Backup/", "Project.zip"), "/media/stick/Backup/Project.zip");
    // An empty folder adds no slash, which would otherwise move the name to the root.
    EXPECT_EQ(common::JoinPath("", "Project.zip"), "Project.zip");
}

}  // namespace
