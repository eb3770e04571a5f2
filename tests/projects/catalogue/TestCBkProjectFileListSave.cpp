// The catalogue file as written: its exact bytes for catalogues of every shape, what a load of it gives
// back, and what a save that cannot finish leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "platform/core/FileUtil.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "tests/support/LocaleAndZone.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::TempDir;

// Takes the folder before the file name, while the saved line has the file name first:
// Entry("日本/", "ファイル.txt", ...) is expected as "ファイル.txt";"日本/". Attributes, checksum and both
// hashes are plain numbers here and come out as upper-case hex without leading zeros, so
// 0x01020304 is written 1020304; size and archive number stay decimal.
CBkFileEntry Entry(const std::string& folder, const std::string& name, int64_t size, int64_t time, uint32_t attributes,
                   uint32_t crc, uint32_t folderHash, uint32_t nameHash, int32_t archive) {
    CBkFileEntry entry;
    entry.Folder = folder;
    entry.FileName = name;
    entry.Size = size;
    entry.Time = platform::Time(time);
    entry.Attributes = attributes;
    entry.Crc = crc;
    entry.FolderHash = folderHash;
    entry.NameHash = nameHash;
    entry.ArchiveNumber = archive;
    return entry;
}

// Appends one root folder and fills it in the given order, which is the order the FolderName_ and
// File_ lines are expected in. Both lists are taken by value so that their contents can be moved
// in.
CBkFileListFolder& AddRoot(CBkProjectFileList& catalogue, const std::string& path, uint32_t id,
                           std::vector<CBkFolderName> names, std::vector<CBkFileEntry> entries) {
    // The folder is built with a pointer to its catalogue, so the catalogue must stay where it is
    // while its folders are in use. Each folder is a separate heap object, so the returned
    // reference stays valid when more roots are added.
    catalogue.Folders.push_back(std::make_unique<CBkFileListFolder>(&catalogue, path, id));
    CBkFileListFolder& folder = *catalogue.Folders.back();
    folder.Names = std::move(names);
    for (CBkFileEntry& entry : entries)
        folder.AppendEntry(std::move(entry));
    return folder;
}

// A catalogue already saved for its last archive, so that a save changes nothing in it.
void Chain(CBkProjectFileList& catalogue, std::vector<std::string> archives, uint8_t password) {
    catalogue.Archives = std::move(archives);
    // Reads the member and not the parameter, which was moved from on the line before. The empty
    // case is handled apart because back() on an empty vector is undefined.
    catalogue.Name = catalogue.Archives.empty() ? std::string() : catalogue.Archives.back();
    catalogue.PwdExists = password;
}

// Ends every line with CR LF, the last one too. An empty string therefore becomes a blank line,
// which is how the expected texts spell the blank line that closes each section.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void ExpectSameCatalogue(const CBkProjectFileList& got, const CBkProjectFileList& want) {
    EXPECT_EQ(got.Name, want.Name);
    EXPECT_EQ(got.Archives, want.Archives);
    EXPECT_EQ(got.PwdExists, want.PwdExists);
    // Stops here on a different folder count, since the loop below indexes both lists by the size
    // of the wanted one. ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(got.Folders.size(), want.Folders.size());
    for (size_t i = 0; i < want.Folders.size(); ++i) {
        SCOPED_TRACE(want.Folders[i]->Path);
        EXPECT_EQ(got.Folders[i]->Id, want.Folders[i]->Id);
        EXPECT_EQ(got.Folders[i]->Path, want.Folders[i]->Path);
        EXPECT_EQ(got.Folders[i]->Names, want.Folders[i]->Names);
        // Copying both ranges into vectors lets one comparison check count, order and content of
        // the entries.
        const std::vector<CBkFileEntry> gotEntries(got.Folders[i]->GetEntries().begin(),
                                                   got.Folders[i]->GetEntries().end());
        const std::vector<CBkFileEntry> wantEntries(want.Folders[i]->GetEntries().begin(),
                                                    want.Folders[i]->GetEntries().end());
        EXPECT_EQ(gotEntries, wantEntries);
    }
}

struct SaveCase {
    const char* what;
    // Fills a catalogue that starts out empty; bytes is the whole file a save of it must give.
    std::function<void(CBkProjectFileList&)> make;
    std::string bytes;
};

// Expected dates are Madrid local time: 1136073600 is midnight UTC on 1 January 2006 and is
// written 01:00:00, while 1277978400 falls in summer time, so 10:00 UTC becomes 12:00:00. Archive_
// and Folder_ keys count from 1, FolderName_ and File_ keys from 0.
std::vector<SaveCase> SaveCases() {
    return {
        {"no root folder, no archive yet",
         [](CBkProjectFileList& c) { Chain(c, {}, 0); },
         Lines({"[General]", "Name=", "ArchivesCount=0", "PwdExists=0", "", "[Folders]", "Count=0", ""})},
        {"one root folder without names or files",
         [](CBkProjectFileList& c) {
             Chain(c, {"Backup_001.zip"}, 1);
             AddRoot(c, "/home/ana/", 17, {}, {});
         },
         Lines({"[General]", "Name=Backup_001.zip", "ArchivesCount=1", "Archive_1=Backup_001.zip", "PwdExists=1", "",
                "[Folders]", "Count=1", "Folder_1=17;/home/ana/", "", "[Folder_1]", "Ver=104", "NamesCount=0",
                "Count=0", ""})},
        {"several root folders, one of them empty, names with quotes, semicolons, blanks and UTF-8",
         [](CBkProjectFileList& c) {
             Chain(c, {"Copia año 1.zip", "b;2.zip", "c.zip"}, 0);
             // Quotes inside a name are written as they are, without escaping, so the name
             // "quoted" name gets a second pair around it. Loading must still find where each
             // field ends, even with semicolons next to inner quotes.
             AddRoot(c, "/srv/data; old/", 3, {{"data; old", 1}, {"\"quoted\" name", 3}},
                     {Entry("", "a \"b\" c.txt", 12, 1136073600, 0x20, 0x1A2B3C4D, 0, 0x11, 1),
                      Entry("sub dir/ñandú/", "x;y;\"z\".doc", 0, 1277978400, 0x21, 0, 0x22, 0x33, 3),
                      Entry("a\"b;c/", " lead and trail ", 7, 946681199, 0, 1, 2, 3, 2)});
             AddRoot(c, "/empty/", 4, {{"empty", 2}}, {});
             AddRoot(c, "/home/Ελένη/Έγγραφα/", 5, {},
                     {Entry("日本/", "ファイル.txt", 4096, 1000000000, 0x10, 0xCAFEBABE, 0xDEADBEEF, 0x01020304, 3)});
         },
         Lines({"[General]", "Name=c.zip", "ArchivesCount=3", "Archive_1=Copia año 1.zip", "Archive_2=b;2.zip",
                "Archive_3=c.zip", "PwdExists=0", "", "[Folders]", "Count=3", "Folder_1=3;/srv/data; old/",
                "Folder_2=4;/empty/", "Folder_3=5;/home/Ελένη/Έγγραφα/", "", "[Folder_1]", "Ver=104", "NamesCount=2",
                "FolderName_0=1;\"data; old\"", "FolderName_1=3;\"\"quoted\" name\"", "Count=3",
                "File_0=\"a \"b\" c.txt\";\"\";12;01/01/2006 01:00:00;20;1A2B3C4D;0;11;1",
                "File_1=\"x;y;\"z\".doc\";\"sub dir/ñandú/\";0;01/07/2010 12:00:00;21;0;22;33;3",
                "File_2=\" lead and trail \";\"a\"b;c/\";7;31/12/1999 23:59:59;0;1;2;3;2", "", "[Folder_2]",
                "Ver=104", "NamesCount=1", "FolderName_0=2;\"empty\"", "Count=0", "", "[Folder_3]", "Ver=104",
                "NamesCount=0", "Count=1",
                "File_0=\"ファイル.txt\";\"日本/\";4096;09/09/2001 03:46:40;10;CAFEBABE;DEADBEEF;1020304;3", ""})},
        {"every number at its limits",
         [](CBkProjectFileList& c) {
             std::vector<std::string> archives;
             for (int i = 1; i <= 12; ++i)
                 archives.push_back("Backup_" + std::to_string(i) + ".zip");
             Chain(c, archives, 1);
             // The folder id is written as a signed 32-bit number, so UINT32_MAX appears as -1 and
             // must load back as UINT32_MAX. The attributes, checksum and hashes of the same value
             // are written FFFFFFFF.
             AddRoot(c, "/", UINT32_MAX, {{std::string(255, 'n'), 12}},
                     {Entry("", std::string(255, 'f'), INT64_MAX, 0, UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX, 12),
                      Entry(std::string(200, 'd') + "/", "z", 0, 4102444799, 0, 0, 0, 0, 1)});
             AddRoot(c, "/r/", 0, {}, {});
         },
         Lines({"[General]", "Name=Backup_12.zip", "ArchivesCount=12", "Archive_1=Backup_1.zip",
                "Archive_2=Backup_2.zip", "Archive_3=Backup_3.zip", "Archive_4=Backup_4.zip", "Archive_5=Backup_5.zip",
                "Archive_6=Backup_6.zip", "Archive_7=Backup_7.zip", "Archive_8=Backup_8.zip", "Archive_9=Backup_9.zip",
                "Archive_10=Backup_10.zip", "Archive_11=Backup_11.zip", "Archive_12=Backup_12.zip", "PwdExists=1", "",
                "[Folders]", "Count=2", "Folder_1=-1;/", "Folder_2=0;/r/", "", "[Folder_1]", "Ver=104",
                "NamesCount=1", "FolderName_0=12;\"" + std::string(255, 'n') + "\"", "Count=2",
                "File_0=\"" + std::string(255, 'f') +
                    "\";\"\";9223372036854775807;01/01/1970 01:00:00;FFFFFFFF;FFFFFFFF;FFFFFFFF;FFFFFFFF;12",
                "File_1=\"z\";\"" + std::string(200, 'd') + "/\";0;01/01/2100 00:59:59;0;0;0;0;1", "", "[Folder_2]",
                "Ver=104", "NamesCount=0", "Count=0", ""})},
    };
}

// The fixture matters for the bytes: in another time zone the same entry times would give other
// date texts.
class CatalogueSave : public testsupport::MadridTimeTest {};

TEST_F(CatalogueSave, WritesTheKnownBytesAndReadsThemBack) {
    TempDir dir;
    for (const SaveCase& c : SaveCases()) {
        SCOPED_TRACE(c.what);
        CBkProjectFileList catalogue;
        c.make(catalogue);
        const std::string path = dir / "LastFilesList.lst";
        // The second argument is the path of the archive the save is for. Its file name equals the
        // catalogue's Name, the last archive in the list, so the save has no archive to add. Later
        // cases write over the file of the case before.
        ASSERT_TRUE(catalogue.Save(path, catalogue.Name.empty() ? "" : "/media/t/" + catalogue.Name))
            << catalogue.GetError().Text();
        EXPECT_EQ(dir.ReadFile("LastFilesList.lst"), c.bytes);

        CBkProjectFileList back;
        ASSERT_TRUE(back.Load(path)) << back.GetError().Text();
        EXPECT_TRUE(back.GetWarnings().empty());
        ExpectSameCatalogue(back, catalogue);

        // What was read back is written again to the same bytes.
        ASSERT_TRUE(back.Save(path, "/media/t/" + back.Name)) << back.GetError().Text();
        // For the catalogue without archives this second save was given "/media/t/" with no file
        // name after it, where the first got an empty string; both must give ArchivesCount=0.
        EXPECT_EQ(dir.ReadFile("LastFilesList.lst"), c.bytes);
    }
}

// A catalogue of some thousand files, larger than the writer's blocks, so that its text reaches the file
// system in several writes.
void AddManyFiles(CBkProjectFileList& catalogue, int count) {
    Chain(catalogue, {"a.zip"}, 0);
    std::vector<CBkFileEntry> entries;
    // Each entry differs from its neighbours in name, size, time and checksum, so a lost, doubled
    // or swapped line shows in the comparison. The product wraps modulo 2^32 (i = 2 gives
    // 1013904226), and as the factor is odd no two entries share a checksum.
    for (int i = 0; i < count; ++i)
        entries.push_back(Entry("folder " + std::to_string(i % 50) + "/", "file " + std::to_string(i) + ".txt", i,
                                1000000000 + i, 0x20, static_cast<uint32_t>(i) * 2654435761u, 1, 2, 1));
    AddRoot(catalogue, "/data/", 9, {{"data", 1}}, std::move(entries));
}

// A large catalogue's lines are made in runs on several threads: one run each (20,000), and runs
// over several rounds, the last one short (70,001). Each line comes back once, in its place.
TEST_F(CatalogueSave, ALargeCatalogueComesBackWhole) {
    for (const int count : {20000, 70001}) {
        TempDir dir;
        CBkProjectFileList catalogue;
        AddManyFiles(catalogue, count);
        ASSERT_TRUE(catalogue.Save(dir / "c.lst", "a.zip")) << catalogue.GetError().Text();
        CBkProjectFileList back;
        ASSERT_TRUE(back.Load(dir / "c.lst")) << back.GetError().Text();
        ExpectSameCatalogue(back, catalogue);
    }
}

// Lists the direct children only, sorted because directory_iterator gives them in no fixed order.
// It throws when the folder does not exist.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fills the file system that holds `folder` until nothing more fits.
void FillUp(const std::string& folder) {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    // The flush after each block hands it to the file system at once, so the loop ends at the
    // first block that does not fit. The filler file stays behind to hold the space. Call this
    // only on a small mounted file system, as it takes all the room there is.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
}

// Each case saves a small catalogue, spoils the folder, then tries to save a large one to the same
// path. That save must return false, name the folder in its error and leave the folder as it was
// after the spoiling.
TEST_F(CatalogueSave, ASaveThatCannotFinishKeepsTheOldFileAndLeavesNoTemporaryFile) {
    struct Case {
        const char* what;
        bool needsRoot;
        // Makes the folder unfit for the save once the old catalogue is in it; returns the folder to look at.
        std::function<std::string(const std::string& folder)> spoil;
    };
    const Case cases[] = {
        {"the file system is full", true,
         [](const std::string& folder) {
             FillUp(folder);
             return folder;
         }},
        {"the folder is gone", false,
         [](const std::string& folder) {
             std::filesystem::remove_all(folder);
             // The empty string tells the test that there is no folder left to list.
             return std::string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Declared after dir and so destroyed before it, also on the continue paths: the mount
        // ends before the temporary folder that holds it.
        std::unique_ptr<testsupport::LoopMount> mount;
        std::string folder = dir / "target";
        if (c.needsRoot) {
            if (geteuid() != 0) {
                std::cout << "skipped (" << c.what << "): needs root for a small file system\n";
                // Moves on to the next case instead of skipping the test, so the case that needs
                // no root still runs.
                continue;
            }
            mount = std::make_unique<testsupport::LoopMount>(dir, folder);
            if (!mount->Skip().empty()) {
                std::cout << "skipped (" << c.what << "): " << mount->Skip() << "\n";
                continue;
            }
        } else {
            std::filesystem::create_directory(folder);
        }
        const std::string path = folder + "/LastFilesList.lst";
        CBkProjectFileList old;
        Chain(old, {"a.zip"}, 0);
        AddRoot(old, "/data/", 9, {}, {Entry("", "f", 1, 1000000000, 0, 0, 0, 0, 1)});
        ASSERT_TRUE(old.Save(path, "a.zip")) << old.GetError().Text();
        // Must be read before the spoiling. The other case removes the file, so it has no old
        // bytes to compare.
        const std::string oldBytes = c.needsRoot ? dir.ReadFile("target/LastFilesList.lst") : std::string();
        const std::string lookAt = c.spoil(folder);
        // Taken after the spoiling, so the list includes the filler file, and any further name
        // found later was left by the failed save.
        const std::vector<std::string> before = lookAt.empty() ? std::vector<std::string>() : FilesIn(lookAt);

        CBkProjectFileList catalogue;
        // At 66 bytes or more for each File line, 20,000 entries make over a megabyte of text.
        AddManyFiles(catalogue, 20000);
        EXPECT_FALSE(catalogue.Save(path, "a.zip"));
        EXPECT_NE(catalogue.GetError().Text().find(folder), std::string::npos) << catalogue.GetError().Text();
        if (!lookAt.empty()) {
            EXPECT_EQ(FilesIn(lookAt), before);
            EXPECT_EQ(dir.ReadFile("target/LastFilesList.lst"), oldBytes);
        } else {
            // A save must not create the missing folder again.
            EXPECT_FALSE(std::filesystem::exists(folder));
        }
    }
}

}  // namespace
