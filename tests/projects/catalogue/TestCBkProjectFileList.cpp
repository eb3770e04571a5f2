/*
 * Checks how a catalogue of stored files is read from its text file and written back, using
 * versioned fixture files and small catalogues built line by line. Many tests write a catalogue
 * into a temporary folder, load it with CBkProjectFileList and then look at the folders, error
 * text or warnings left in that object. A false result from Load does not mean that nothing was
 * loaded: root folders that read well can stay, and a cancelled load leaves the error text empty
 * where damage fills it. Save takes the path of the catalogue and that of its archive, whose
 * one-based place in Archives is stamped on entries that have no number yet.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "common/SpanishErrors.h"
#include "platform/core/FileUtil.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "tests/projects/catalogue/CatalogueTestSupport.h"
#include "tests/support/EnglishWords.h"
#include "tests/support/LocaleAndZone.h"
#include "tests/support/TempDir.h"

namespace {

using cataloguetest::MakeEntry;
using cataloguetest::RecordingSink;
using projects::EntryState;
using testsupport::TempDir;

std::string Fixture(const std::string& name) { return testsupport::FixturesDir() + "/catalogue/" + name; }

// A file that cannot be read comes back as empty text, so a missing fixture shows up as a
// difference in the comparison instead of stopping the test here.
std::string ReadAll(const std::string& path) {
    const platform::Result<std::string> content = platform::ReadWholeFile(path);
    return content ? *content : std::string();
}

// A catalogue file made of the given lines, ended by CR LF as the program writes them.
std::string WriteCatalogue(const TempDir& dir, const std::vector<std::string>& lines) {
    // The file name is the same on every call, so within one TempDir a new catalogue takes the
    // place of the previous one.
    std::string content;
    for (const std::string& line : lines)
        content += line + "\r\n";
    return dir.WriteFile("LastFilesList.lst", content);
}

std::vector<std::string> OneFolder(const std::string& path, const std::vector<std::string>& sectionLines) {
    std::vector<std::string> lines = {"[General]", "Name=b.zip", "ArchivesCount=2", "Archive_1=a.zip",
                                      "Archive_2=b.zip", "PwdExists=0", "", "[Folders]", "Count=1",
                                      "Folder_1=7;" + path, "", "[Folder_1]"};
    lines.insert(lines.end(), sectionLines.begin(), sectionLines.end());
    return lines;
}

// Catalogue lines hold local times with no zone, such as 01/01/2005 00:00:00, so the expected
// seconds hold only while the zone is set to Madrid.
class CatalogueFile : public testsupport::MadridTimeTest {};

TEST_F(CatalogueFile, ReadsEveryStoredVersion) {
    // One row per entry, in the order the entries are stored; the loop below pairs them by
    // position.
    struct Expected {
        const char* name;
        const char* folder;
        int64_t size;
        int64_t time;
        uint32_t crc;
        int32_t archive;
        uint32_t folderHash;
        uint32_t nameHash;
    };
    // The rows sit at the edges of the fields. 5000000000 does not fit in 32 bits, 0xFFFFFFFF
    // needs an unsigned CRC, and archive 3 is the last of the three listed. The times cover both
    // offsets of Madrid: 1277978400 is 12:00:00 on 1 July 2010 in summer time, two hours ahead of
    // UTC, while 946681199 is 23:59:59 on 31 December 1999, one hour ahead. An empty folder has
    // hash 0.
    const Expected expected[] = {
        {"Report.DOC", "", 1234, 1142414430, 0x1A2B3C4D, 1, 0, 0xA539421A},
        {"notes.txt", "Letters/2006/", 0, 1277978400, 0, 3, 0x64024F04, 0x2694521B},
        {".profile", "Letters/", 5000000000LL, 946681199, 0xFFFFFFFF, 2, 0x5347AC64, 0x95E5DA7C},
    };
    const uint32_t attributes[] = {0x20, 0x21, 0x22};
    for (const int version : {100, 101, 102, 103, 104}) {
        SCOPED_TRACE(version);
        CBkProjectFileList catalogue;
        // Later checks index into Folders, so a failed load has to end the test here; the trace
        // tells which version it was.
        ASSERT_TRUE(catalogue.Load(Fixture("v" + std::to_string(version) + ".lst"))) << catalogue.GetError().Text();
        EXPECT_EQ(catalogue.Name, "Backup_003.zip");
        EXPECT_EQ(catalogue.Archives, (std::vector<std::string>{"Backup_001.zip", "Backup_002.zip", "Backup_003.zip"}));
        EXPECT_EQ(catalogue.PwdExists, 1);
        ASSERT_EQ(catalogue.Folders.size(), 1u);
        const CBkFileListFolder& folder = *catalogue.Folders[0];
        EXPECT_EQ(folder.Id, 1136073600u);
        EXPECT_EQ(folder.Path, "/home/ana/Docs/");
        EXPECT_EQ(folder.Names, (std::vector<CBkFolderName>{{"Docs", 1}, {"Docs/2", 3}}));
        ASSERT_EQ(folder.GetEntryCount(), 3u);
        size_t i = 0;
        for (const CBkFileEntry& entry : folder.GetEntries()) {
            const Expected& e = expected[i];
            EXPECT_EQ(entry.FileName, e.name);
            EXPECT_EQ(entry.Folder, e.folder);
            EXPECT_EQ(entry.Size, e.size);
            EXPECT_EQ(entry.Time.Seconds(), e.time);
            EXPECT_EQ(entry.Crc, e.crc);
            EXPECT_EQ(entry.ArchiveNumber, e.archive);
            // Version 100 stores no attributes, so they load as 0; from 101 on each entry has its
            // own value, which would reveal values given to the wrong entry.
            EXPECT_EQ(entry.Attributes, version == 100 ? 0u : attributes[i]);
            EXPECT_EQ(entry.FolderHash, e.folderHash);
            EXPECT_EQ(entry.NameHash, e.nameHash);
            // The state is not taken from the file: whatever the version, a loaded entry starts as
            // not selected.
            EXPECT_EQ(entry.State, EntryState::NotSelected);
            ++i;
        }
    }
}

// Whatever version was loaded, Save writes version 104, so all five fixtures must end as the same
// bytes as v104.lst. This also holds the order of keys, the line ends and the quoting in place.
TEST_F(CatalogueFile, WritesTheCurrentVersionByteForByte) {
    TempDir dir;
    for (const int version : {100, 101, 102, 103, 104}) {
        CBkProjectFileList catalogue;
        ASSERT_TRUE(catalogue.Load(Fixture("v" + std::to_string(version) + ".lst")));
        if (version == 100) {
            // The oldest layout has no attributes; give them back to compare whole files.
            uint32_t attributes = 0x20;
            // Entries are visited in stored order, giving 0x20, 0x21 and 0x22, the attributes the
            // other fixtures hold.
            for (CBkFileEntry& entry : catalogue.Folders[0]->EditEntries())
                entry.Attributes = attributes++;
        }
        // The archive the catalogue was saved for: registered once, nothing restamped.
        ASSERT_TRUE(catalogue.Save(dir / "out.lst", "/media/backup/Backup_003.zip")) << catalogue.GetError().Text();
        EXPECT_EQ(dir.ReadFile("out.lst"), ReadAll(Fixture("v104.lst"))) << version;
        EXPECT_EQ(catalogue.Archives.size(), 3u);
    }
}

TEST_F(CatalogueFile, SaveForANewArchiveRegistersItAndStampsUnstoredEntries) {
    TempDir dir;
    CBkProjectFileList catalogue;
    // The last argument is the id of the root folder, and the catalogue itself is passed in as its
    // owner. The entry "old" already has archive 1, while "new" has 0, which stands for not stored
    // yet.
    catalogue.Folders.push_back(std::make_unique<CBkFileListFolder>(&catalogue, "/data/", 3));
    catalogue.Folders[0]->ReplaceEntries(
        {MakeEntry("", "old", EntryState::Unchanged, 1), MakeEntry("", "new", EntryState::New, 0)});
    ASSERT_TRUE(catalogue.Save(dir / "a.lst", "/t/first.zip"));
    // Saving again for the same archive must change nothing: first.zip is found in the list
    // instead of being added a second time, and by now no entry is left with number 0.
    ASSERT_TRUE(catalogue.Save(dir / "b.lst", "/t/first.zip"));
    EXPECT_EQ(dir.ReadFile("a.lst"), dir.ReadFile("b.lst"));
    // Only the file name is kept, without its directory, so the same archive under another mount
    // point is still recognised.
    EXPECT_EQ(catalogue.Archives, (std::vector<std::string>{"first.zip"}));
    EXPECT_EQ(catalogue.Folders[0]->FindEntry("", "new")->ArchiveNumber, 1);
    EXPECT_EQ(catalogue.Folders[0]->FindEntry("", "old")->ArchiveNumber, 1);

    // Only this entry has number 0 at the next save. second.zip becomes the second archive in the
    // list, so the entry is stamped 2.
    catalogue.Folders[0]->AppendEntry(MakeEntry("", "newer", EntryState::New, 0));
    ASSERT_TRUE(catalogue.Save(dir / "a.lst", "/t/second.zip"));
    EXPECT_EQ(catalogue.Name, "second.zip");
    EXPECT_EQ(catalogue.Archives, (std::vector<std::string>{"first.zip", "second.zip"}));
    EXPECT_EQ(catalogue.Folders[0]->GetEntries().back().ArchiveNumber, 2);

    CBkProjectFileList back;
    ASSERT_TRUE(back.Load(dir / "a.lst")) << back.GetError().Text();
    ASSERT_EQ(back.Folders.size(), 1u);
    EXPECT_EQ(back.Folders[0]->GetEntryCount(), 3u);
    EXPECT_EQ(back.Folders[0]->GetEntries().back().FileName, "newer");
}

TEST_F(CatalogueFile, AStopDuringSaveStillStampsEveryStoredEntry) {
    // The archive is written by then: a catalogue that names it must say which files it holds.
    TempDir dir;
    // Answers the first question with a stop, the earliest moment at which the stamping could be
    // cut short. With three entries, a loop that obeyed it would leave some of them at 0.
    RecordingSink stop(1);
    CBkProjectFileList catalogue;
    catalogue.SetProgress(&stop);
    catalogue.Folders.push_back(std::make_unique<CBkFileListFolder>(&catalogue, "/data/", 3));
    catalogue.Folders[0]->ReplaceEntries({MakeEntry("", "a", EntryState::New, 0),
                                          MakeEntry("", "b", EntryState::New, 0),
                                          MakeEntry("", "c", EntryState::New, 0)});
    // Save still returns true: the stop is not treated as a failure once there is an archive to
    // record.
    ASSERT_TRUE(catalogue.Save(dir / "a.lst", "/t/first.zip"));
    for (const CBkFileEntry& entry : catalogue.Folders[0]->GetEntries())
        EXPECT_EQ(entry.ArchiveNumber, 1) << entry.FileName;

    CBkProjectFileList back;
    // The copy is read without a sink, so nothing can stop this load, and it shows that the
    // numbers reached the file as well as the memory.
    ASSERT_TRUE(back.Load(dir / "a.lst")) << back.GetError().Text();
    ASSERT_EQ(back.Folders.size(), 1u);
    for (const CBkFileEntry& entry : back.Folders[0]->GetEntries())
        EXPECT_EQ(entry.ArchiveNumber, 1) << entry.FileName;
}

TEST_F(CatalogueFile, AFailedSaveIsReported) {
    TempDir dir;
    const std::string notAFolder = dir.WriteFile("plain", "x");
    // One path goes through a plain file as if it were a folder, the other is a folder itself.
    // Neither can be opened for writing even by root, which would not be true of a folder without
    // write permission.
    for (const std::string& path : {notAFolder + "/LastFilesList.lst", dir.Path()}) {
        CBkProjectFileList catalogue;
        EXPECT_FALSE(catalogue.Save(path, "x.zip")) << path;
        EXPECT_NE(catalogue.GetError().Text().find(path), std::string::npos) << catalogue.GetError().Text();
    }
}

TEST_F(CatalogueFile, AMissingFileIsAnEmptyCatalogue) {
    TempDir dir;
    CBkProjectFileList catalogue;
    // Set beforehand to show that Load clears what the object held, even when there is no file to
    // read.
    catalogue.Name = "x";
    ASSERT_TRUE(catalogue.Load(dir / "none.lst"));
    EXPECT_TRUE(catalogue.Name.empty());
    EXPECT_TRUE(catalogue.Archives.empty());
    EXPECT_TRUE(catalogue.Folders.empty());
    EXPECT_EQ(catalogue.PwdExists, 0);
}

TEST_F(CatalogueFile, LayoutsBySectionVersion) {
    // No Ver: the oldest layout; a later version than ours: our layout.
    TempDir dir;
    // The fields are name, folder, size, time, attributes, CRC, folder hash, name hash and archive
    // number. The quotes keep the semicolon of "a;b" inside the name, and FF is read as
    // hexadecimal.
    const std::string quoted = "File_0=\"a;b\";\"d/\";5;01/01/2005 00:00:00;20;FF;1;2;1";
    CBkProjectFileList catalogue;
    ASSERT_TRUE(catalogue.Load(WriteCatalogue(dir, OneFolder("/r/", {"Ver=105", "Count=1", quoted}))));
    const CBkFileEntry& entry = catalogue.Folders[0]->GetEntries().front();
    EXPECT_EQ(entry.FileName, "a;b");
    EXPECT_EQ(entry.Folder, "d/");
    EXPECT_EQ(entry.Crc, 0xFFu);
    EXPECT_EQ(entry.FolderHash, 1u);

    ASSERT_TRUE(catalogue.Load(WriteCatalogue(dir, OneFolder("/r/", {"Count=1", "File_0=f;d/;5;01/01/2005 00:00:00;AB;2"}))));
    // Fetched again because the second Load rebuilt the folders, so the reference taken above must
    // not be used any more.
    const CBkFileEntry& old = catalogue.Folders[0]->GetEntries().front();
    EXPECT_EQ(old.FileName, "f");
    EXPECT_EQ(old.Crc, 0xABu);
    EXPECT_EQ(old.ArchiveNumber, 2);
    // The oldest layout has six fields and no hashes, so the name hash is worked out while
    // loading; a stored one, as in the case above, is taken as it is.
    EXPECT_EQ(old.NameHash, CBkFileListFolder::HashText("f"));
}

TEST_F(CatalogueFile, APathWithASemicolonIsReadWhole) {
    TempDir dir;
    CBkProjectFileList catalogue;
    // Only the first semicolon separates: "7;/srv/a;b/" gives id 7 and the path "/srv/a;b/". The
    // path carries no quotes, so splitting at each semicolon would cut it.
    ASSERT_TRUE(catalogue.Load(WriteCatalogue(dir, OneFolder("/srv/a;b/", {"Ver=104", "Count=0"}))));
    EXPECT_EQ(catalogue.Folders[0]->Path, "/srv/a;b/");
    EXPECT_EQ(catalogue.FindFolderById(7), catalogue.Folders[0].get());
    EXPECT_EQ(catalogue.FindFolderById(8), nullptr);
}

TEST_F(CatalogueFile, DamageIsAFailureThatNamesTheLine) {
    const std::string good = "\"f\";\"\";1;01/01/2005 00:00:00;20;0;0;0;1";
    struct Case {
        std::vector<std::string> section;
        const char* where;  // expected in the error text
    };
    const Case cases[] = {
        {{"Ver=104", "Count=2", "File_0=" + good, "File_1=\"g\";\"\";x;01/01/2005 00:00:00;20;0;0;0;1"},
         "línea 16: [Folder_1] File_1"},
        {{"Ver=104", "Count=3", "File_0=" + good, "File_2=" + good}, "línea 16: [Folder_1] se esperaba File_1"},
        {{"Ver=104", "Count=2", "File_0=" + good}, "falta la línea File_1"},
        {{"Ver=104", "Count=1", "File_0="}, "línea 15: [Folder_1] File_0 está vacío"},
        {{"Ver=104", "Count=2"}, "no hay línea File_0"},
        {{"Ver=104", "Count=1", "File_0=\"f\";\"\";1;01/01/2005 00:00:00;20;0;0;0;3"}, "número de archivo 3"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        CBkProjectFileList catalogue;
        EXPECT_FALSE(catalogue.Load(WriteCatalogue(dir, OneFolder("/r/", c.section))));
        EXPECT_NE(catalogue.GetError().Text().find(c.where), std::string::npos) << catalogue.GetError().Text();
        // The good File_0 of the first three cases is dropped too: a root folder is loaded whole
        // or not at all.
        EXPECT_TRUE(catalogue.Folders.empty());
    }
}

TEST_F(CatalogueFile, CountsBeyondTheLinesOfTheirSectionAreDamageNotWork) {
    // Each count promises one line per item: a damaged count must neither run for ages nor fill the
    // memory with empty items, and the progress total must not overflow.
    struct Case {
        std::vector<std::string> lines;
        const char* where;  // expected in the error text
        size_t folders;     // root folders loaded
    };
    // The largest signed 32-bit value, so multiplying it for a progress total would overflow an
    // int.
    const std::string huge = "2147483647";
    const Case cases[] = {
        {{"[General]", "ArchivesCount=" + huge, "Archive_1=a.zip", "[Folders]", "Count=1", "Folder_1=1;/a/",
          "[Folder_1]", "Count=0"},
         "ArchivesCount", 1},
        {{"[General]", "[Folders]", "Count=" + huge, "Folder_1=1;/a/", "[Folder_1]", "Count=0"}, "[Folders] Count", 1},
        {{"[General]", "[Folders]", "Count=1", "Folder_1=1;/a/", "[Folder_1]", "NamesCount=" + huge,
          "FolderName_0=1;\"a\"", "Count=0"},
         "NamesCount", 0},
        // Read as none, a negative count would let the next save empty the catalogue.
        {{"[General]", "[Folders]", "Count=-1", "Folder_1=1;/a/", "[Folder_1]", "Count=0"}, "[Folders] Count vale -1", 0},
        {{"[General]", "[Folders]", "Count=1", "Folder_1=1;/a/", "[Folder_1]", "NamesCount=-2", "Count=0"},
         "cantidad de nombres es negativa", 0},
        // Names read as blank would be saved as blank.
        {{"[General]", "[Folders]", "Count=1", "Folder_1=1;/a/", "[Folder_1]", "NamesCount=3", "Count=0", "x=1",
          "y=2"},
         "[Folder_1] falta FolderName_0", 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        RecordingSink sink;
        CBkProjectFileList catalogue;
        catalogue.SetProgress(&sink);
        EXPECT_FALSE(catalogue.Load(WriteCatalogue(dir, c.lines))) << c.where;
        EXPECT_NE(catalogue.GetError().Text().find(c.where), std::string::npos) << catalogue.GetError().Text();
        // Too large an archive or folder count still leaves the readable root folder loaded, while
        // a bad count of names drops the folder it belongs to.
        EXPECT_EQ(catalogue.Folders.size(), c.folders) << c.where;
        // Each archive needs a line of its own, so a list as long as the file could only come from
        // trusting the count.
        EXPECT_LT(catalogue.Archives.size(), c.lines.size()) << c.where;
        // A total that wrapped around would reach the sink as a negative value.
        for (const auto& notice : sink.notices)
            EXPECT_GE(notice.value, 0) << c.where;
    }
}

TEST_F(CatalogueFile, OneDamagedRootFolderLeavesTheOthersLoaded) {
    TempDir dir;
    const std::string path = WriteCatalogue(
        dir, {"[General]", "ArchivesCount=0", "[Folders]", "Count=3", "Folder_1=1;/a/", "Folder_2=2;/b/",
              "Folder_3=3;/c/", "[Folder_1]", "Ver=104", "Count=1", "File_0=broken", "[Folder_3]", "Count=0"});
    CBkProjectFileList catalogue;
    EXPECT_FALSE(catalogue.Load(path));
    ASSERT_EQ(catalogue.Folders.size(), 1u);
    EXPECT_EQ(catalogue.Folders[0]->Id, 3u);
    EXPECT_NE(catalogue.GetError().Text().find("línea 11"), std::string::npos) << catalogue.GetError().Text();
    EXPECT_NE(catalogue.GetError().Text().find("(y 1 fallo más)"), std::string::npos) << catalogue.GetError().Text();
}

// A damaged catalogue is told in Spanish where the run, the restore and the monitor show it
// (SpanishErrorText): with one damaged root folder or several, the line of the first and how many
// more, and no English words.
TEST_F(CatalogueFile, DamageInSeveralRootFoldersIsToldInSpanish) {
    const struct {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"one root folder", {"[General]", "ArchivesCount=0", "[Folders]", "Count=2", "Folder_1=1;/a/", "Folder_2=2;/b/",
                             "[Folder_1]", "Ver=104", "Count=1", "File_0=broken", "[Folder_2]", "Count=0"}},
        {"three root folders", {"[General]", "ArchivesCount=0", "[Folders]", "Count=3", "Folder_1=1;/a/", "Folder_2=2;/b/",
                                "Folder_3=3;/c/", "[Folder_1]", "Ver=104", "Count=1", "File_0=broken", "[Folder_3]",
                                "Count=1", "File_0=broken"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBkProjectFileList catalogue;
        EXPECT_FALSE(catalogue.Load(WriteCatalogue(dir, c.lines)));
        const std::string text = common::SpanishErrorText(catalogue.GetError());
        // The key names are English words themselves, so the search for English starts after them.
        // The assertion on their position comes first because the substring needs a valid start.
        const std::string where = "[Folder_1] File_0: ";  // after its line, the file's own key names
        const size_t at = text.find(where);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_NE(text.find("línea "), std::string::npos) << text;
        EXPECT_EQ(testsupport::EnglishWordsIn(text.substr(at + where.size())), std::set<std::string>{}) << text;
    }
}

TEST_F(CatalogueFile, UnreadableOrMalformedFilesFail) {
    TempDir dir;
    CBkProjectFileList catalogue;
    EXPECT_FALSE(catalogue.Load(dir.WriteFile("bad.lst", "Name=x\r\n[General]\r\n")));
    EXPECT_NE(catalogue.GetError().Text().find("línea 1"), std::string::npos);
    mkdir((dir / "folder.lst").c_str(), 0755);  // there, but not a file that can be read
    EXPECT_FALSE(catalogue.Load(dir / "folder.lst"));
    EXPECT_FALSE(catalogue.GetError().Text().empty());
}

// A file there that holds no catalogue is damage, not the empty catalogue of a project that never
// ran: taken as empty, the next run would store everything again and replace the record of the
// earlier archives.
TEST_F(CatalogueFile, AFileWithoutTheCatalogueKeysIsDamageNotAnEmptyCatalogue) {
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"no bytes", ""},
        {"only blank lines", "\r\n\r\n"},
        {"sections of something else", "[Settings]\r\nName=x\r\n"},
        {"no counts", "[General]\r\nName=a.zip\r\nArchive_1=a.zip\r\n"},
        {"no folder count", "[General]\r\nName=a.zip\r\nArchivesCount=1\r\nArchive_1=a.zip\r\nPwdExists=0\r\n"},
        {"folders without their count", "[General]\r\nName=a.zip\r\n\r\n[Folders]\r\nFolder_1=1;/a/\r\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.WriteFile("LastFilesList.lst", c.content);
        CBkProjectFileList catalogue;
        EXPECT_FALSE(catalogue.Load(path)) << c.what;
        EXPECT_NE(catalogue.GetError().Text().find(path), std::string::npos) << c.what << ": " << catalogue.GetError().Text();
        EXPECT_NE(catalogue.GetError().Text().find("no contiene un catálogo"), std::string::npos)
            << c.what << ": " << catalogue.GetError().Text();
    }
    // The keys with nothing counted are a catalogue, if an empty one.
    CBkProjectFileList catalogue;
    EXPECT_TRUE(catalogue.Load(dir.WriteFile("LastFilesList.lst", "[General]\r\nName=\r\nArchivesCount=0\r\n"
                                                                   "PwdExists=0\r\n\r\n[Folders]\r\nCount=0\r\n")))
        << catalogue.GetError().Text();
}

TEST_F(CatalogueFile, NamesThatLeaveTheirRootAreLeftOutWithAWarning) {
    TempDir dir;
    // File_0 climbs out of the root with "../" and File_2 has an absolute folder. Both are left
    // out and the load still succeeds, unlike a malformed line, which fails the root folder.
    const std::string path = WriteCatalogue(
        dir, OneFolder("/r/", {"Ver=104", "Count=3", "File_0=\"passwd\";\"../../etc/\";1;01/01/2005 00:00:00;20;0;0;0;1",
                               "File_1=\"ok\";\"d/\";1;01/01/2005 00:00:00;20;0;0;0;1",
                               "File_2=\"x\";\"/etc/\";1;01/01/2005 00:00:00;20;0;0;0;1"}));
    CBkProjectFileList catalogue;
    ASSERT_TRUE(catalogue.Load(path)) << catalogue.GetError().Text();
    ASSERT_EQ(catalogue.Folders[0]->GetEntryCount(), 1u);
    EXPECT_EQ(catalogue.Folders[0]->GetEntries().front().FileName, "ok");
    ASSERT_EQ(catalogue.GetWarnings().size(), 2u);
    EXPECT_NE(catalogue.GetWarnings()[0].find("línea 15"), std::string::npos) << catalogue.GetWarnings()[0];
    EXPECT_NE(catalogue.GetWarnings()[1].find("/etc/x"), std::string::npos) << catalogue.GetWarnings()[1];
}

TEST_F(CatalogueFile, ManyUnsafeNamesAreCountedRatherThanEachNamed) {
    TempDir dir;
    std::vector<std::string> section = {"Ver=104", "Count=25"};
    for (int i = 0; i < 25; ++i)
        section.push_back("File_" + std::to_string(i) + "=\"f" + std::to_string(i) + "\";\"../\";1;01/01/2005 00:00:00;20;0;0;0;1");
    CBkProjectFileList catalogue;
    ASSERT_TRUE(catalogue.Load(WriteCatalogue(dir, OneFolder("/r/", section))));
    EXPECT_TRUE(catalogue.Folders[0]->GetEntries().empty());
    // The first 20 entries left out get a warning each and one last warning counts the rest: 25 -
    // 20 = 5, so 21 in all.
    ASSERT_EQ(catalogue.GetWarnings().size(), 21u);
    EXPECT_NE(catalogue.GetWarnings().back().find("5 entradas más"), std::string::npos) << catalogue.GetWarnings().back();
}

TEST_F(CatalogueFile, ReportsProgressAndStopsWhenCancelled) {
    TempDir dir;
    // There is no archive list here, so the entries carry archive number 0, which is accepted
    // without one.
    std::vector<std::string> lines = {"[General]", "[Folders]", "Count=2", "Folder_1=1;/a/", "Folder_2=2;/b/"};
    for (const char* section : {"[Folder_1]", "[Folder_2]"}) {
        lines.insert(lines.end(), {section, "Ver=104", "Count=2"});
        lines.push_back("File_0=\"f\";\"\";1;01/01/2005 00:00:00;20;0;0;0;0");
        lines.push_back("File_1=\"g\";\"\";1;01/01/2005 00:00:00;20;0;0;0;0");
    }
    const std::string path = WriteCatalogue(dir, lines);

    RecordingSink sink;
    CBkProjectFileList catalogue;
    catalogue.SetProgress(&sink);
    ASSERT_TRUE(catalogue.Load(path));
    std::vector<std::pair<int, int>> notices;
    for (const auto& n : sink.notices)
        notices.emplace_back(n.code, n.value);
    // The total is 20000 for two root folders of two entries each, so each entry moves the value
    // by 5000 and the fourth reaches the total exactly. The order of the notices is part of what
    // is checked.
    EXPECT_EQ(notices, (std::vector<std::pair<int, int>>{
                           {3, 1}, {4, 20000}, {0, 20000}, {1, 5000}, {1, 10000}, {1, 15000}, {1, 20000}, {2, 0}}));
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"Loading file list : '" + path + "'"}));
    EXPECT_EQ(sink.notices[2].text, path);

    // Questions: before folder 1, its two lines, before folder 2, its first line (stop).
    for (const int stopAt : {1, 3, 5}) {
        RecordingSink stopping(stopAt);
        catalogue.SetProgress(&stopping);
        EXPECT_FALSE(catalogue.Load(path)) << stopAt;
        // Stopping at question 1 or 3 comes before folder 1 is complete, so nothing is kept; at
        // question 5 folder 1 is already whole and stays. The object still held two folders from
        // the load before, so these counts also show that Load starts afresh.
        EXPECT_EQ(catalogue.Folders.size(), stopAt == 5 ? 1u : 0u) << stopAt;
        // The empty text is how a caller tells a stop from damage, since Load returns false for
        // both.
        EXPECT_TRUE(catalogue.GetError().Text().empty());
    }
}

TEST_F(CatalogueFile, PurgeDeletedAndArchiveUseAcrossRootFolders) {
    CBkProjectFileList catalogue;
    for (uint32_t id : {1u, 2u})
        catalogue.Folders.push_back(std::make_unique<CBkFileListFolder>(&catalogue, "/x/", id));
    catalogue.Folders[0]->ReplaceEntries({MakeEntry("", "a", EntryState::Unchanged, 1)});
    catalogue.Folders[1]->ReplaceEntries(
        {MakeEntry("", "b", EntryState::Delete, 2), MakeEntry("", "c", EntryState::Unchanged, 1)});
    // An entry marked for deletion still counts as using its archive; archive 2 is free only after
    // the purge has removed "b".
    EXPECT_TRUE(catalogue.IsArchiveUsed(2));
    EXPECT_TRUE(catalogue.PurgeDeleted());
    EXPECT_FALSE(catalogue.IsArchiveUsed(2));
    // The result says whether anything was removed, so a second purge returns false.
    EXPECT_FALSE(catalogue.PurgeDeleted());
}

}  // namespace

// Restore asks whether an older archive still holds catalogued files of any root folder.
TEST(CatalogueArchiveUse, HasStateLooksAtEveryRootFolder) {
    TempDir dir;
    const std::string path = WriteCatalogue(
        dir, {"[General]", "Name=c.zip", "ArchivesCount=3", "Archive_1=a.zip", "Archive_2=b.zip", "Archive_3=c.zip",
              "PwdExists=0", "[Folders]", "Count=2", "Folder_1=1;/r1/", "Folder_2=2;/r2/", "[Folder_1]", "Ver=104",
              "Count=1", "File_0=\"a\";\"\";1;15/03/2006 10:20:30;20;0;0;0;1", "[Folder_2]", "Ver=104", "Count=1",
              "File_0=\"b\";\"\";1;15/03/2006 10:20:30;20;0;0;0;3"});
    CBkProjectFileList catalogue(nullptr);
    ASSERT_TRUE(catalogue.Load(path)) << catalogue.GetError().Text();
    // Archive 1 is used only in the first root folder and 3 only in the second, so both must be
    // searched; archive 2 is listed but no entry refers to it.
    EXPECT_TRUE(catalogue.HasState(1));
    EXPECT_FALSE(catalogue.HasState(2));
    EXPECT_TRUE(catalogue.HasState(3));

    RecordingSink stop(1);
    catalogue.SetProgress(&stop);
    // The same question was answered with true above. After a stop the answer is false, so false
    // alone does not prove that an archive is unused: the caller must also know whether the search
    // was cancelled.
    EXPECT_FALSE(catalogue.HasState(3));
}
