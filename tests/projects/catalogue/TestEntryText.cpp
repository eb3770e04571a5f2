#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/EntryText.h"
#include "projects/catalogue/EntryTextStore.h"
#include "tests/projects/catalogue/CatalogueTestSupport.h"

namespace {

using cataloguetest::MakeEntry;

TEST(EntryText, ReadsAndComparesAsAString) {
    const std::string longName(300, 'n');
    for (const std::string& text : {std::string(), std::string("a"), std::string("Letters/2006/"), longName}) {
        SCOPED_TRACE(text.size());
        const EntryText entryText(text);
        EXPECT_EQ(entryText.view(), text);
        EXPECT_EQ(entryText.size(), text.size());
        EXPECT_EQ(entryText.empty(), text.empty());
        EXPECT_EQ(std::string(entryText), text);
        EXPECT_TRUE(entryText == text);
        EXPECT_TRUE(text == entryText);
        EXPECT_EQ("<" + entryText + ">", "<" + text + ">");
        EXPECT_EQ(std::string("/root/") + entryText + entryText, "/root/" + text + text);
    }
    EXPECT_LT(EntryText("a/"), EntryText("b/"));
    EXPECT_LT(EntryText("a/"), std::string_view("a/b"));
    EXPECT_NE(EntryText("a"), EntryText("A"));
}

// An entry copied or moved out of a folder keeps its names after the folder and its memory are gone
// (AddressSanitizer tells a read of the freed memory).
TEST(EntryText, CopiesAndMovesOutOfAFolderOutliveIt) {
    const std::string folderPath = "a folder path longer than any short string/";
    CBkFileEntry copied;
    CBkFileEntry moved;
    std::vector<CBkFileEntry> kept;
    {
        auto folder = std::make_unique<CBkFileListFolder>();
        folder->AppendEntry(MakeEntry(folderPath, "first file with a long name.txt"));
        folder->AppendEntry(MakeEntry(folderPath, "second file with a long name.txt"));
        copied = folder->GetEntries().front();
        CBkFileEntry& second = *std::next(folder->EditEntries().begin());
        moved = std::move(second);
        kept.assign(folder->GetEntries().begin(), folder->GetEntries().end());
        folder->Clear();
        folder->AppendEntry(MakeEntry("other/", "overwrites the memory of the first names"));
    }
    EXPECT_EQ(copied.Folder + copied.FileName, folderPath + "first file with a long name.txt");
    EXPECT_EQ(moved.Folder + moved.FileName, folderPath + "second file with a long name.txt");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].FileName, "first file with a long name.txt");
    // A text of the folder's own is copied, not taken, so the folder's entry kept its names.
    EXPECT_EQ(kept[1].FileName, "second file with a long name.txt");
}

TEST(EntryTextStore, KeepsAFolderPathOnceAndEveryTextWhereItIs) {
    EntryTextStore store;
    std::vector<EntryText> folders(4);
    std::vector<EntryText> names(20000);
    store.SetFolder(folders[0], "a/");
    store.SetFolder(folders[1], "b/c/");
    store.SetFolder(folders[2], std::string("a/"));
    store.SetFolder(folders[3], "");
    EXPECT_EQ(folders[0].data(), folders[2].data());
    EXPECT_NE(folders[0].data(), folders[1].data());
    EXPECT_EQ(folders[1], "b/c/");
    EXPECT_TRUE(folders[3].empty());

    // Enough names for several blocks: the earlier ones stay where they are as the store grows.
    const auto nameOf = [](size_t i) { return "file-" + std::to_string(i) + (i % 7 == 0 ? std::string(5000, 'x') : ""); };
    std::vector<const char*> where;
    for (size_t i = 0; i < names.size(); ++i) {
        store.SetName(names[i], nameOf(i));
        where.push_back(names[i].data());
    }
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(names[i], nameOf(i)) << i;
        ASSERT_EQ(names[i].data(), where[i]) << i;
    }
    EXPECT_EQ(folders[0], "a/");

    // After a clear the store serves new texts; a path stored before is stored anew.
    names.clear();
    folders.assign(2, EntryText());
    store.Clear();
    store.SetFolder(folders[0], "b/c/");
    store.SetFolder(folders[1], "b/c/");
    EXPECT_EQ(folders[0], "b/c/");
    EXPECT_EQ(folders[0].data(), folders[1].data());
}

}  // namespace
