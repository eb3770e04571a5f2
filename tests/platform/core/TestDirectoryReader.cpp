/*
 * Checks what DirectoryReader tells of the entries of a folder: their kind, size and modification
 * time, and for links the target's kind beside the mark that it is a link. The trees are made in
 * temporary folders, opened with Open and read with Next until it returns false. The items are
 * gathered in a map by name, so the order of the listing plays no part. Folders that cannot be
 * opened are tested apart.
 */
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/core/DirectoryReader.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

std::map<std::string, DirectoryItem> ListFolder(const std::string& dir) {
    DirectoryReader reader;
    std::map<std::string, DirectoryItem> items;
    EXPECT_TRUE(reader.Open(dir)) << reader.GetError().Text();
    DirectoryItem item;
    while (reader.Next(item))
        items[item.name] = item;
    // Next returns false at the end of the folder and also on a failure; only the error tells a
    // whole listing from one cut short.
    EXPECT_FALSE(reader.GetError().IsSet()) << reader.GetError().Text();
    return items;
}

}  // namespace

TEST(DirectoryReader, ReportsFilesFoldersAndWhereLinksLead) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("tree/file.txt", "12345");
    dir.WriteFile("tree/sub/inner", "");
    // utimes takes the access time first and the modification time second, in microseconds: 250000
    // of them are the 250000000 nanoseconds expected below.
    const struct timeval times[2] = {{1500000000, 0}, {1500000000, 250000}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    ASSERT_EQ(symlink("file.txt", (dir / "tree/to-file").c_str()), 0);
    ASSERT_EQ(symlink("..", (dir / "tree/to-parent").c_str()), 0);  // a loop for any walk that follows it
    ASSERT_EQ(symlink("nowhere", (dir / "tree/dangling").c_str()), 0);
    ASSERT_EQ(symlink("self", (dir / "tree/self").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "tree/fifo").c_str(), 0644), 0);

    const auto items = ListFolder(dir / "tree");
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items.count("."), 0u);
    const DirectoryItem& f = items.at("file.txt");
    EXPECT_EQ(f.kind, DirectoryItem::Kind::File);
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.mtimeSeconds, 1500000000);
    EXPECT_EQ(f.mtimeNanoseconds, 250000000u);
    EXPECT_FALSE(f.isLink);
    EXPECT_EQ(items.at("sub").kind, DirectoryItem::Kind::Directory);
    EXPECT_EQ(items.at("to-file").kind, DirectoryItem::Kind::File);
    EXPECT_TRUE(items.at("to-file").isLink);
    EXPECT_EQ(items.at("to-file").size, 5u);
    EXPECT_EQ(items.at("to-parent").kind, DirectoryItem::Kind::Directory);
    EXPECT_TRUE(items.at("to-parent").isLink);
    // These links have no target to take a kind from: one names nothing, the next leads to itself.
    // They are still listed, as Other.
    EXPECT_EQ(items.at("dangling").kind, DirectoryItem::Kind::Other);
    EXPECT_EQ(items.at("self").kind, DirectoryItem::Kind::Other);
    EXPECT_EQ(items.at("fifo").kind, DirectoryItem::Kind::Other);
}

TEST(DirectoryReader, AFolderThatCannotBeListedIsReported) {
    testsupport::TempDir dir;
    DirectoryReader reader;
    EXPECT_FALSE(reader.Open(dir / "missing"));
    EXPECT_EQ(reader.GetError().Text(), "listing " + dir / "missing" + ": No such file or directory");
    DirectoryItem item;
    EXPECT_FALSE(reader.Next(item));
    // The same reader is opened again after its failure; a regular file is refused too.
    EXPECT_FALSE(reader.Open(dir.WriteFile("plain", "x")));
}

TEST(DirectoryReader, KindOnlyStillTellsFilesFromFoldersAndLinks) {
    testsupport::TempDir dir;
    dir.WriteFile("tree/file.txt", "12345");
    dir.WriteFile("tree/sub/x", "");
    ASSERT_EQ(symlink("sub", (dir / "tree/to-sub").c_str()), 0);
    DirectoryReader reader;
    ASSERT_TRUE(reader.Open(dir / "tree", DirectoryReader::Detail::KindOnly));
    std::map<std::string, DirectoryItem> items;
    DirectoryItem item;
    while (reader.Next(item))
        items[item.name] = item;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items.at("file.txt").kind, DirectoryItem::Kind::File);
    EXPECT_EQ(items.at("sub").kind, DirectoryItem::Kind::Directory);
    // Even with KindOnly the link is followed, so it has the kind of its target.
    EXPECT_EQ(items.at("to-sub").kind, DirectoryItem::Kind::Directory);
    EXPECT_TRUE(items.at("to-sub").isLink);
}
