/*
 * Checks the archive index as a whole: reading and writing BkFiles.lst, and keeping groups,
 * records and the unsaved lists consistent. The file tests lay out real files, write a list, load
 * it and compare what the index holds or what Save writes back. The files must exist before the
 * load, because entries whose files are gone are dropped. The remaining tests change groups and
 * records directly and check that the unsaved list follows. Records and groups are shared with
 * their holders, so several tests use them after removal or after the index is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/FilesFolders.h"
#include "platform/core/FileUtil.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "tests/projects/archives/ArchivesTestSupport.h"
#include "tests/support/EnvGuard.h"

namespace {

using archivestest::ArchiveIndexTest;
using archivestest::ReadText;

// Keeps the given order, since the tests compare it with time order or stored order.
std::vector<std::string> Names(const std::vector<std::shared_ptr<CBkArchiveRecord>>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry->GetName());
    return names;
}

// Builds the trees that the checked-in lists describe; a test builds its tree first, then writes
// the list and loads it.
class BkFilesTest : public ArchiveIndexTest {
protected:
    // The files the full golden BkFiles.lst names.
    void BuildFullTree() {
        // The folder name holds a ";", the character that separates id and folder in the list, so
        // reading must not cut the path there.
        Touch("old;semi/Mail/Mail_m01-02-2010_10#00#00.zip");
        // The content is 12 characters long, which the golden file test expects as the archive's
        // size.
        Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip", "twelve bytes");
        Touch("bk/Docs/1000/DiskSet.dat", archivestest::Fixture("DiskSet.dat", Root()));
        Touch("bk/DISKS/2000/SHDiskSet.dat", archivestest::Fixture("SHDiskSet.dat", Root()));
    }
    // BuildFullTree and what BkFiles-several.lst adds: two of each kind, a location with nothing.
    void BuildSeveralTree() {
        BuildFullTree();
        Touch("bk/Docs/Docs_m01-01-2009_10#00#00.zip");
        Touch("old;semi/Mail/3000/DiskSet.dat", archivestest::Fixture("DiskSet.dat", Root()));
        Touch("old;semi/DISKS/4000/SHDiskSet.dat", archivestest::Fixture("SHDiskSet.dat", Root()));
        // An empty location must survive a load and save although no record refers to it.
        std::filesystem::create_directories(dir / "third");
    }
};

// Files as the program writes them come back byte for byte: locations and every list in their
// stored order, whatever the archives' times or the kinds' places.
TEST_F(BkFilesTest, EveryKindOfRecordSurvivesALoadAndSaveInOrder) {
    BuildSeveralTree();
    const std::string written = archivestest::Fixture("BkFiles-several.lst", Root());
    WriteIndexFile(Bk(), written);

    auto index = LoadedIndex();
    ASSERT_FALSE(index->GetError().IsSet()) << index->GetError().Text();
    EXPECT_TRUE(index->TakeWarnings().empty());
    // Three whole archives: one of Mail and two of Docs.
    EXPECT_EQ(index->GetUnsavedArchives().size(), 3u);
    EXPECT_EQ(index->GetUnsavedDiskSets().size(), 2u);
    EXPECT_EQ(index->GetSplitArchives().size(), 2u);

    ASSERT_TRUE(index->Save()) << index->GetError().Text();
    std::string again;
    ASSERT_TRUE(ReadText(Bk() + "BkFiles.lst", again));
    // Comparing the whole text covers order, line ends and ids at once, so any change to the
    // stored form shows up here.
    EXPECT_EQ(again, written);
}

TEST_F(BkFilesTest, GoldenFileIsReadAndWrittenByteForByte) {
    BuildFullTree();
    const std::string golden = archivestest::Fixture("BkFiles-full.lst", Root());
    WriteIndexFile(Bk(), golden);

    auto index = LoadedIndex();
    ASSERT_FALSE(index->GetError().IsSet()) << index->GetError().Text();

    std::vector<CBkFolderLocation> locations;
    index->GetLocations(locations);
    ASSERT_EQ(locations.size(), 2u);
    // The last field is the scanned flag: loading the list does not count as scanning a location.
    EXPECT_EQ(locations[0], (CBkFolderLocation{1246449959, Root() + "/old;semi/", false}));
    EXPECT_EQ(locations[1], (CBkFolderLocation{1262304000, Bk(), false}));
    // The current location is the one whose folder equals the configured backup folder, here the
    // second.
    EXPECT_EQ(index->GetCurrentLocationId(), 1262304000);
    EXPECT_EQ(index->GetFolder(), Bk());

    const auto docs = index->GetProject("Docs", false);
    ASSERT_TRUE(docs);
    const auto archives = docs->GetArchives();
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(archives[0]->GetSize(), 12);
    EXPECT_FALSE(archives[0]->IsSaved());
    EXPECT_EQ(archives[0]->GetLocationId(), 1262304000);
    EXPECT_EQ(index->GetProject("Mail", false)->GetArchives().at(0)->GetLocationId(), 1246449959);
    ASSERT_EQ(docs->GetDiskSets().size(), 1u);
    EXPECT_FALSE(docs->GetDiskSets()[0]->IsSaved());
    // Reading the split archive made the groups of the projects it names.
    EXPECT_TRUE(index->GetProject("Photos", false));
    ASSERT_EQ(index->GetSplitArchives().size(), 1u);

    ASSERT_TRUE(index->Save()) << index->GetError().Text();
    std::string written;
    ASSERT_TRUE(ReadText(Bk() + "BkFiles.lst", written));
    EXPECT_EQ(written, golden);
}

TEST_F(BkFilesTest, FilesThatAreGoneAreDroppedAndMissingFromTheNextSave) {
    BuildFullTree();
    WriteIndexFile(Bk(), archivestest::Fixture("BkFiles-full.lst", Root()));
    // Removed after the list is written, so the list names two files that no longer exist when it
    // is loaded.
    std::filesystem::remove(Root() + "/old;semi/Mail/Mail_m01-02-2010_10#00#00.zip");
    std::filesystem::remove(Root() + "/bk/DISKS/2000/SHDiskSet.dat");

    auto index = LoadedIndex();
    EXPECT_EQ(Names(index->GetUnsavedArchives()), std::vector<std::string>{"Docs_m07-01-2009_14#05#59.zip"});
    EXPECT_TRUE(index->GetSplitArchives().empty());
    ASSERT_TRUE(index->Save());
    std::string written;
    ASSERT_TRUE(ReadText(Bk() + "BkFiles.lst", written));
    EXPECT_EQ(written.find("Mail_m01"), std::string::npos);
    // A list without entries is still written, with a count of 0. The section name has to match
    // the stored bytes exactly, so it is spelled as in the file.
    EXPECT_NE(written.find("[SplitArhives]\r\nCount=0\r\n"), std::string::npos);
}

TEST_F(BkFilesTest, PathsOutsideTheirPlaceInALocationAreDroppedWithAWarning) {
    // Each of these files exists; only its place decides. The archive manager deletes what the
    // index lists, so a damaged or planted BkFiles.lst must not reach anything else.
    const std::string outside = Touch("elsewhere/Docs_m07-01-2009_14#05#59.zip");
    const std::string deep = Touch("bk/Docs/sub/Docs_m07-01-2009_14#05#59.zip");
    Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip");
    // Resolves to the same file as the good path below, but is refused because of the ".." in its
    // text.
    const std::string dotted = Bk() + "Docs/../Docs/Docs_m07-01-2009_14#05#59.zip";
    // flSaved=0 marks the set as unsaved, so if the index accepted it, it would appear in the
    // unsaved disk sets checked below.
    const std::string diskSetOutside = Touch("elsewhere/Docs/1000/DiskSet.dat", "[General]\r\nflSaved=0\r\n");
    const std::string notADiskSet = Touch("bk/Docs/1000/secret.txt", "[General]\r\nflSaved=0\r\n");
    const std::string splitNotInDisks = Touch("bk/Other/2000/SHDiskSet.dat", "[General]\r\n");
    const std::string good = Bk() + "Docs/Docs_m07-01-2009_14#05#59.zip";

    // Of the seven entries just Ar_3 lies directly in a project folder of the location; the other
    // six each bring one warning.
    WriteIndexFile(Bk(), Lines({"[BkFolderLocation]", "FoldersCount=1", "Folder_0=100;" + Bk(), "",
                                "[WholeArhives]", "Count=4", "Ar_0=" + outside, "Ar_1=" + deep, "Ar_2=" + dotted,
                                "Ar_3=" + good, "", "[DiskSets]", "Count=2", "Ds_0=" + diskSetOutside,
                                "Ds_1=" + notADiskSet, "", "[SplitArhives]", "Count=1", "Sp_0=" + splitNotInDisks}));
    auto index = LoadedIndex();

    EXPECT_EQ(Names(index->GetUnsavedArchives()), std::vector<std::string>{"Docs_m07-01-2009_14#05#59.zip"});
    EXPECT_EQ(index->GetUnsavedArchives().at(0)->GetPath(), good);
    EXPECT_TRUE(index->GetUnsavedDiskSets().empty());
    EXPECT_TRUE(index->GetSplitArchives().empty());
    const std::vector<std::string> warnings = index->TakeWarnings();
    EXPECT_EQ(warnings.size(), 6u);
    for (const std::string& path : {outside, deep, dotted, diskSetOutside, notADiskSet, splitNotInDisks})
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                                [&](const std::string& w) { return w.find(path) != std::string::npos; }))
            << path;
    // Taking the warnings empties the list, so each is reported once.
    EXPECT_TRUE(index->TakeWarnings().empty());
}

TEST_F(BkFilesTest, LocationsReadAsStoredWithFreshIdsAndWholeFolders) {
    // Taken before the load, because the stored id 0 is replaced by a fresh one based on the
    // current time.
    const auto before = static_cast<int32_t>(platform::Time::Now().Seconds());
    WriteIndexFile(Bk(), Lines({"[BkFolderLocation]", "FoldersCount=4", "Folder_0=0;/mnt/zero/",
                                "Folder_1=77;/mnt/a;b;c", "Folder_2=78;relative/", "Folder_3=79;" + Bk()}));
    auto index = LoadedIndex();
    std::vector<CBkFolderLocation> locations;
    index->GetLocations(locations);
    // Four folders are stored, but the relative one is dropped, so the current location moves up
    // to position 2.
    ASSERT_EQ(locations.size(), 3u);
    EXPECT_GE(locations[0].Id, before);
    EXPECT_EQ(locations[0].Folder, "/mnt/zero/");
    // The missing final slash is added on reading and, as the saved text shows, written back.
    EXPECT_EQ(locations[1].Folder, "/mnt/a;b;c/");  // not cut at its own ";"
    EXPECT_EQ(index->GetCurrentLocationId(), 79);
    EXPECT_EQ(index->TakeWarnings().size(), 1u);  // the relative folder

    ASSERT_TRUE(index->Save());
    std::string written;
    ASSERT_TRUE(ReadText(Bk() + "BkFiles.lst", written));
    // The fresh id is saved, so later loads find the same id for this location.
    EXPECT_NE(written.find("Folder_0=" + std::to_string(locations[0].Id) + ";/mnt/zero/\r\n"), std::string::npos);
    EXPECT_NE(written.find("Folder_1=77;/mnt/a;b;c/\r\n"), std::string::npos);
}

TEST_F(BkFilesTest, MissingFileOrEmptyBackupFolder) {
    {
        auto index = std::make_unique<CBkArchiveIndex>(&config);
        // Without a file Load returns false, yet the index is usable: it holds the configured
        // folder as its single, current location.
        EXPECT_FALSE(index->Load());
        std::vector<CBkFolderLocation> locations;
        index->GetLocations(locations);
        ASSERT_EQ(locations.size(), 1u);
        EXPECT_EQ(locations[0].Folder, Bk());
        EXPECT_EQ(locations[0].Id, index->GetCurrentLocationId());
    }
    testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
    // With no folder configured, Load chooses Backup below QUENTOBACKUP_HOME and stores the choice
    // in the configuration.
    config.BackupFolder.clear();
    auto index = std::make_unique<CBkArchiveIndex>(&config);
    index->Load();
    EXPECT_EQ(config.BackupFolder, dir / "home/Backup/");
    EXPECT_EQ(index->GetFolder(), dir / "home/Backup/");
    // Asked for without the final slash, the folder still has to give a result other than 0.
    EXPECT_NE(index->FindProject(dir / "home/Backup"), 0);
}

// A BkFiles.lst that is there but holds no index (emptied, garbled, unreadable) is the only record
// of the unsaved archives: it is kept aside with a warning before anything can write over it.
TEST_F(BkFilesTest, ADamagedFileIsKeptAsideWithAWarningNotRewritten) {
    // The cases differ in how far reading gets: an empty file, a count in the wrong section, a
    // missing count, and stray text ahead of otherwise valid sections.
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"no bytes", ""},
        {"parses but holds no index", "[Settings]\r\nFoldersCount=1\r\n"},
        {"no location count", "[WholeArhives]\r\nCount=0\r\n"},
        {"text before the first section", "garbage\r\n[BkFolderLocation]\r\nFoldersCount=1\r\n"},
    };
    for (const auto& c : cases) {
        WriteIndexFile(Bk(), c.content);
        auto index = std::make_unique<CBkArchiveIndex>(&config);
        EXPECT_FALSE(index->Load()) << c.what;
        EXPECT_TRUE(index->GetError().IsSet()) << c.what;
        const std::vector<std::string> warnings = index->TakeWarnings();
        ASSERT_EQ(warnings.size(), 1u) << c.what;
        const std::string aside = Bk() + "BkFiles.lst.damaged";
        EXPECT_NE(warnings[0].find(aside), std::string::npos) << warnings[0];
        std::string kept;
        ASSERT_TRUE(ReadText(aside, kept)) << c.what;
        EXPECT_EQ(kept, c.content) << c.what;
        // Save writes a new BkFiles.lst; the copy kept aside must still hold the old content
        // afterwards.
        ASSERT_TRUE(index->Save());
        std::string kept2;
        ASSERT_TRUE(ReadText(aside, kept2));
        EXPECT_EQ(kept2, c.content) << c.what << ": the save left it alone";
        // Frees the name for the next round, which would otherwise be kept under a numbered name.
        std::filesystem::remove(aside);
    }
    // A second damaged file does not replace the first one kept.
    WriteIndexFile(Bk(), "one");
    // The temporary index is gone at the end of the statement; what counts is the file its Load
    // leaves behind.
    std::make_unique<CBkArchiveIndex>(&config)->Load();
    WriteIndexFile(Bk(), "two");
    std::make_unique<CBkArchiveIndex>(&config)->Load();
    std::string first, second;
    ASSERT_TRUE(ReadText(Bk() + "BkFiles.lst.damaged", first));
    ASSERT_TRUE(ReadText(Bk() + "BkFiles.lst.damaged.1", second));
    EXPECT_EQ(first, "one");
    EXPECT_EQ(second, "two");
}

TEST_F(BkFilesTest, SaveFailureIsReportedWithThePath) {
    WriteIndexFile(Bk(), Lines({"[BkFolderLocation]", "FoldersCount=1", "Folder_0=5;" + Bk()}));
    auto index = LoadedIndex();
    // A folder where the new file's temporary sibling would go cannot be replaced by a file.
    std::filesystem::remove(Bk() + "BkFiles.lst");
    // The folder takes the list's own name after the load has succeeded, so Save is the step that
    // fails.
    std::filesystem::create_directory(Bk() + "BkFiles.lst");
    EXPECT_FALSE(index->Save());
    EXPECT_NE(index->GetError().Text().find(Bk() + "BkFiles.lst"), std::string::npos) << index->GetError().Text();
}

// ---- Groups and entries ------------------------------------------------------------------------

TEST_F(ArchiveIndexTest, AddArchiveKeepsTimeOrderAndListsTheEntryAsUnsaved) {
    auto index = LoadedIndex();
    // The first and third names differ in the letter before the date but have the same time, so
    // they test the order of equal times.
    const char* names[] = {"Docs_m07-01-2009_14#05#59.zip", "Docs_m01-01-2009_10#00#00.zip",
                           "Docs_f07-01-2009_14#05#59.zip", "Docs_i12-31-2010_08#00#00.zip"};
    for (const char* name : names)
        EXPECT_TRUE(index->AddArchive("Docs", Touch(std::string("bk/Docs/") + name)));
    // Nothing was written at this path, so adding fails and the count below stays at 4.
    EXPECT_FALSE(index->AddArchive("Docs", Bk() + "Docs/Docs_m01-01-2011_10#00#00.zip"));  // no such file

    const auto group = index->GetProject("Docs", false);
    // The earlier time goes first; equal times stay in the order they came.
    EXPECT_EQ(Names(group->GetArchives()),
              (std::vector<std::string>{names[1], names[0], names[2], names[3]}));
    EXPECT_EQ(index->GetUnsavedArchives().size(), 4u);
    EXPECT_TRUE(group->HasUnsaved());
    EXPECT_EQ(group->GetArchives()[0]->GetLocationId(), index->GetCurrentLocationId());
    EXPECT_FALSE(index->GetProject("docs", false));  // project folders are case-sensitive names
}

TEST_F(ArchiveIndexTest, SavedFlagsKeepTheUnsavedListInStep) {
    auto index = LoadedIndex();
    index->AddArchive("Docs", Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip"));
    index->AddArchive("Docs", Touch("bk/Docs/Docs_m07-02-2009_14#05#59.zip"));
    const auto group = index->GetProject("Docs", false);
    // The archive of 1 July, the earlier of the two; the shared pointer keeps it usable after its
    // removal below.
    const auto first = group->GetArchives()[0];

    first->SetSaved(true);
    // Repeating the same flag must change nothing: the other archive has to stay on the unsaved
    // list.
    first->SetSaved(true);
    EXPECT_EQ(Names(index->GetUnsavedArchives()), std::vector<std::string>{"Docs_m07-02-2009_14#05#59.zip"});
    first->SetSaved(false);
    EXPECT_EQ(index->GetUnsavedArchives().size(), 2u);
    group->SetAllSaved(true);
    EXPECT_TRUE(index->GetUnsavedArchives().empty());
    EXPECT_FALSE(group->HasUnsaved());
    group->SetAllSaved(false);
    EXPECT_EQ(index->GetUnsavedArchives().size(), 2u);

    // Taken off its group, an entry no longer belongs on the list, whatever is done to it later.
    group->Remove(first);
    EXPECT_EQ(index->GetUnsavedArchives().size(), 1u);
    first->SetSaved(true);
    // Turning unsaved again would put a listed record back on the list; this one has no group any
    // more, so the count stays at 1.
    first->SetSaved(false);
    EXPECT_EQ(index->GetUnsavedArchives().size(), 1u);
    EXPECT_FALSE(first->GetGroup());
    EXPECT_EQ(first->GetName(), "Docs_m07-01-2009_14#05#59.zip");  // still readable by its holder
}

TEST_F(ArchiveIndexTest, FindArchiveByBareNameOrByFolder) {
    auto index = LoadedIndex();
    index->AddArchive("Docs", Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip"));
    const auto group = index->GetProject("Docs", false);
    // A bare name is compared with the archives' names, a path with a folder as a whole. Both
    // comparisons respect case.
    const std::pair<std::string, bool> cases[] = {
        {"Docs_m07-01-2009_14#05#59.zip", true},
        {Bk() + "Docs/Docs_m07-01-2009_14#05#59.zip", true},
        {"/other/Docs/Docs_m07-01-2009_14#05#59.zip", false},
        {Bk() + "Docs/docs_m07-01-2009_14#05#59.zip", false},
    };
    for (const auto& [path, found] : cases)
        EXPECT_EQ(group->FindArchive(path) != nullptr, found) << path;
}

TEST_F(ArchiveIndexTest, RemoveProjectKeepsGroupsWithUnsavedArchivesUnlessForced) {
    auto index = LoadedIndex();
    index->AddArchive("Docs", Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip"));
    const auto group = index->GetProject("Docs", false);
    // With true, GetProject creates a group that does not exist yet.
    const auto empty = index->GetProject("Empty", true);

    EXPECT_TRUE(index->RemoveProject(empty, false));
    EXPECT_TRUE(index->RemoveProject(empty, false));  // no longer listed: nothing to do
    // The group holds an unsaved archive, so without force it is refused and stays listed.
    EXPECT_FALSE(index->RemoveProject(group, false));
    EXPECT_EQ(index->GetGroups().size(), 1u);
    // Force also takes the group's archives off the unsaved list, although the records keep
    // existing.
    EXPECT_TRUE(index->RemoveProject(group, true));
    EXPECT_TRUE(index->GetGroups().empty());
    EXPECT_TRUE(index->GetUnsavedArchives().empty());
    // The removed group lives on with its holder, detached from the index.
    EXPECT_EQ(group->GetArchives().size(), 1u);
    EXPECT_EQ(group->GetIndex(), nullptr);
    // The archives turn unsaved in the detached group, but nothing may reach the index any more.
    group->SetAllSaved(false);
    EXPECT_TRUE(index->GetUnsavedArchives().empty());
}

TEST_F(ArchiveIndexTest, RecordsOutliveTheIndex) {
    std::shared_ptr<CBkProjectArchives> group;
    std::shared_ptr<CBkArchiveRecord> entry;
    {
        auto index = LoadedIndex();
        index->AddArchive("Docs", Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip"));
        group = index->GetProject("Docs", false);
        entry = group->GetArchives().at(0);
    }
    // Destroying the index clears the groups' pointers to it and empties them, unlike
    // RemoveProject, which leaves the archives in the group.
    EXPECT_EQ(group->GetIndex(), nullptr);
    EXPECT_TRUE(group->GetArchives().empty());
    // The record must cope without the index here, since a pointer kept to it would now dangle.
    entry->SetSaved(true);
    EXPECT_EQ(entry->GetSize(), 3);
}

TEST(CBkArchiveRecord, AnArchiveWithoutIndexStandsAlone) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("pick/Docs_m07-01-2009_14#05#59.zip", "12345");
    // A null index is allowed: the record then has location id 0 and counts as saved.
    CBkArchiveRecord entry(ArchiveRecordKind::Archive, nullptr, path);
    EXPECT_EQ(entry.GetLocationId(), 0);
    EXPECT_TRUE(entry.IsSaved());
    // The size stays 0 until Refresh looks at the file.
    EXPECT_EQ(entry.GetSize(), 0);
    EXPECT_TRUE(entry.Refresh());
    EXPECT_EQ(entry.GetSize(), 5);
    entry.SetSaved(false);
    EXPECT_FALSE(entry.IsSaved());
    std::filesystem::remove(path);
    EXPECT_FALSE(entry.Refresh());
    // A failed refresh resets the size, so the old value of 5 does not linger.
    EXPECT_EQ(entry.GetSize(), 0);
}

}  // namespace
