/*
 * Checks what a scan of the backup folders puts into the archive index, and how single description
 * files are read. The scan tests build a real tree with two locations, load the index, then
 * refresh it and compare groups, archives, disk sets and split archives. Later tests change or
 * delete files between refreshes to see which records go and which stay. The saved flag links
 * these steps: scanned archives start as saved, added ones as unsaved, and a saved record is
 * dropped once its file is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/CIniFile.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "tests/projects/archives/ArchivesTestSupport.h"

namespace fs = std::filesystem;

namespace {

using archivestest::ArchiveIndexTest;

// Sorted, so that the tests do not depend on the order in which the scan meets the folders.
std::vector<std::string> GroupNames(const CBkArchiveIndex& index) {
    std::vector<std::string> names;
    for (const auto& group : index.GetGroups())
        names.push_back(group->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the given order, because the tests check the order of the archives too.
std::vector<std::string> Paths(const std::vector<std::shared_ptr<CBkArchiveRecord>>& entries) {
    std::vector<std::string> paths;
    for (const auto& entry : entries)
        paths.push_back(entry->GetPath());
    return paths;
}

// Tests call BuildTree first; until then the index pointer is null.
class BackupFolderScanTest : public ArchiveIndexTest {
protected:
    // bk (current) and old, both with a project Docs; DISKS, Temp and temp hold no projects.
    void BuildTree() {
        Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip");
        Touch("bk/Docs/notes.txt");  // any file in a project folder counts as an archive
        Touch("bk/Docs/1000/DiskSet.dat", archivestest::Fixture("DiskSet.dat", Root()));
        fs::create_directories(dir / "bk/Docs/1001");  // no DiskSet.dat: no disk set
        Touch("bk/Mail/Mail_m01-02-2010_10#00#00.zip");
        Touch("bk/DISKS/2000/SHDiskSet.dat", archivestest::Fixture("SHDiskSet.dat", Root()));
        fs::create_directories(dir / "bk/DISKS/2001");
        Touch("bk/Temp/$QuentoBackup/x.zip");
        Touch("bk/temp/y.zip");
        Touch("old/Docs/Docs_m01-01-2009_10#00#00.zip");
        Touch("old/Docs/Docs_m12-01-2009_10#00#00.zip");
        Touch("outside/Secret/Secret_m01-01-2009_10#00#00.zip");
        // The link looks like a project folder inside bk but leads outside it, so a scan that
        // followed it would list a group named Secret.
        fs::create_directory_symlink(dir / "outside/Secret", dir / "bk/Secret");
        // Gives old the id 1 and bk the id 2. The configuration's backup folder is bk, which makes
        // 2 the current location.
        WriteIndexFile(Bk(), Lines({"[BkFolderLocation]", "FoldersCount=2", "Folder_0=1;" + (dir / "old/"),
                                    "Folder_1=2;" + Bk()}));
        // Loading comes last because Load reads the location list just written.
        index = LoadedIndex();
    }

    std::unique_ptr<CBkArchiveIndex> index;
};

TEST_F(BackupFolderScanTest, RefreshFindsProjectsArchivesDiskSetsAndSplitArchives) {
    BuildTree();
    // Location 0 stands for every location; false leaves out those already scanned since the load.
    index->Refresh(0, false);

    // Not DISKS, not Temp in any case, not a link to a folder elsewhere; Photos comes from SHDiskSet.dat.
    EXPECT_EQ(GroupNames(*index), (std::vector<std::string>{"Docs", "Mail", "Photos"}));
    // With false, GetProject looks a group up and does not create it.
    const auto docs = index->GetProject("Docs", false);
    // Both locations feed one group, ordered by archive time; notes.txt has no time (0) and goes first.
    EXPECT_EQ(Paths(docs->GetArchives()),
              (std::vector<std::string>{Bk() + "Docs/notes.txt", dir / "old/Docs/Docs_m01-01-2009_10#00#00.zip",
                                        Bk() + "Docs/Docs_m07-01-2009_14#05#59.zip",
                                        dir / "old/Docs/Docs_m12-01-2009_10#00#00.zip"}));
    for (const auto& entry : docs->GetArchives()) {
        EXPECT_TRUE(entry->IsSaved());
        // Touch writes "zip" by default, hence 3 bytes for each archive.
        EXPECT_EQ(entry->GetSize(), 3);
    }
    EXPECT_EQ(docs->GetArchives()[1]->GetLocationId(), 1);
    EXPECT_EQ(docs->GetArchives()[2]->GetLocationId(), 2);
    // A scan takes the archives it finds as saved, so none of the four is on the unsaved list.
    EXPECT_TRUE(index->GetUnsavedArchives().empty());

    // The disk set keeps the saved flag its file records, and so it is unsaved.
    ASSERT_EQ(docs->GetDiskSets().size(), 1u);
    const auto diskSet = docs->GetDiskSets()[0];
    EXPECT_FALSE(diskSet->IsSaved());
    EXPECT_EQ(diskSet->GetLocationId(), 2);
    EXPECT_EQ(index->GetUnsavedDiskSets().size(), 1u);

    ASSERT_EQ(index->GetSplitArchives().size(), 1u);
    const auto split = index->GetSplitArchives()[0];
    EXPECT_EQ(split->GetLocationId(), 2);
    EXPECT_EQ(split->GetParts().size(), 2u);  // DiskSet_1 names no project

    std::vector<CBkFolderLocation> locations;
    index->GetLocations(locations);
    EXPECT_TRUE(locations[0].Scanned && locations[1].Scanned);
}

TEST_F(BackupFolderScanTest, GoneSavedArchivesAreDroppedUnsavedOnesKeptAndViewsKeepTheirRecords) {
    BuildTree();
    // Added before the scan, so this archive is unsaved, while the four the scan finds are saved:
    // five in all.
    ASSERT_TRUE(index->AddArchive("Docs", Touch("bk/Docs/Docs_m02-02-2011_10#00#00.zip")));
    index->Refresh(0, false);
    const auto docs = index->GetProject("Docs", false);
    // The copy shares ownership of the records, so they stay alive when the group drops them
    // below.
    const auto shown = docs->GetArchives();  // what a window shows
    ASSERT_EQ(shown.size(), 5u);

    fs::remove(Bk() + "Docs/Docs_m07-01-2009_14#05#59.zip");
    fs::remove(Bk() + "Docs/Docs_m02-02-2011_10#00#00.zip");
    fs::remove(dir / "old/Docs/Docs_m01-01-2009_10#00#00.zip");
    fs::remove(Bk() + "Docs/1000/DiskSet.dat");
    fs::remove_all(dir / "bk/DISKS/2000");

    // Without force each location is scanned once per load; a group's own scan always looks.
    index->Refresh(0, false);
    // Both locations are already marked as scanned, so this refresh does not notice the deletions.
    EXPECT_EQ(docs->GetArchives().size(), 5u);
    // Looks in bk alone: the saved July archive goes, the unsaved 2011 one stays, and old's
    // January archive stays because location 1 was not looked at. That leaves four of five.
    docs->Scan(2);  // only the current location
    EXPECT_EQ(Paths(docs->GetArchives()),
              (std::vector<std::string>{Bk() + "Docs/notes.txt", dir / "old/Docs/Docs_m01-01-2009_10#00#00.zip",
                                        dir / "old/Docs/Docs_m12-01-2009_10#00#00.zip",
                                        Bk() + "Docs/Docs_m02-02-2011_10#00#00.zip"}));
    // Force scans old again as well, so its January archive goes; notes.txt, old's December
    // archive and the unsaved one remain.
    index->Refresh(0, true);
    EXPECT_EQ(docs->GetArchives().size(), 3u);
    // The unsaved archive stays listed although its file is gone.
    EXPECT_TRUE(docs->FindArchive(Bk() + "Docs/Docs_m02-02-2011_10#00#00.zip"));
    // The unsaved disk set keeps its record, dated by its folder's name.
    ASSERT_EQ(docs->GetDiskSets().size(), 1u);
    EXPECT_EQ(docs->GetDiskSets()[0]->GetTime(), platform::Time(1000));
    // The split archive was saved: it goes.
    EXPECT_TRUE(index->GetSplitArchives().empty());

    // The window's records are still whole.
    for (const auto& entry : shown)
        EXPECT_FALSE(entry->GetName().empty());
    // Position 2 in time order is the July 2009 archive, which the group dropped; a dropped record
    // loses its link to the group but keeps its own data.
    EXPECT_FALSE(shown[2]->GetGroup());
}

TEST_F(BackupFolderScanTest, RefreshOfTheCurrentLocationOnly) {
    BuildTree();
    index->Refresh(-1, false);
    // The two are the July archive and notes.txt.
    EXPECT_EQ(index->GetProject("Docs", false)->GetArchives().size(), 2u);  // bk's only
    std::vector<CBkFolderLocation> locations;
    index->GetLocations(locations);
    EXPECT_FALSE(locations[0].Scanned);
    EXPECT_TRUE(locations[1].Scanned);
}

TEST_F(BackupFolderScanTest, ArchivesOver4GiBKeepTheirSize) {
    const std::string big = Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip");
    // The braces make the shift 64 bits wide. The size is 5368709127; cut to 32 bits it would be
    // 1073741831, so a narrow field anywhere on the way fails the comparison.
    constexpr uintmax_t kSize = (uintmax_t{5} << 30) + 7;
    fs::resize_file(big, kSize);  // sparse
    index = LoadedIndex();
    index->Refresh(0, false);
    EXPECT_EQ(index->GetProject("Docs", false)->GetArchives().at(0)->GetSize(), static_cast<int64_t>(kSize));
    ASSERT_TRUE(index->AddArchive("Mail", Touch("bk/Mail/Mail_m01-02-2010_10#00#00.zip")));
    // The file grows after its record was made with 3 bytes, so the new size can come only from
    // the record's own Refresh.
    fs::resize_file(Bk() + "Mail/Mail_m01-02-2010_10#00#00.zip", kSize);
    auto mail = index->GetProject("Mail", false)->GetArchives().at(0);
    EXPECT_TRUE(mail->Refresh());
    EXPECT_EQ(mail->GetSize(), static_cast<int64_t>(kSize));
}

// ---- Description files ---------------------------------------------------------------------------

TEST_F(ArchiveIndexTest, DiskSetFileAndMissingFile) {
    auto index = LoadedIndex();
    Touch("bk/Docs/1000/DiskSet.dat", archivestest::Fixture("DiskSet.dat", Root()));
    CBkArchiveRecord diskSet(ArchiveRecordKind::DiskSet, index.get(), Bk() + "Docs/1000/DiskSet.dat");
    // Building the record does not read the file: the time is empty until Refresh, while the
    // location is already known from the path.
    EXPECT_EQ(diskSet.GetTime(), platform::Time::Empty());
    EXPECT_EQ(diskSet.GetLocationId(), index->GetCurrentLocationId());
    ASSERT_TRUE(diskSet.Refresh());
    // Above 4294967295, the largest unsigned 32-bit value.
    EXPECT_EQ(diskSet.GetSize(), 4700000000);
    EXPECT_FALSE(diskSet.IsSaved());
    EXPECT_EQ(diskSet.GetParentName(), "Docs_m07-01-2009_14#05#59.zip");
    EXPECT_EQ(diskSet.GetDiskFlags(), (std::vector<bool>{true, false, true}));
    // A DVD's size in DiskSettings needs 64 bits, as the set's own size does.
    EXPECT_EQ(diskSet.GetDiskSettings(),
              (CDiskDrive{"/media/ana/DVD", platform::DriveType::CdRom, 4700000000, 1, 0, 0}));

    CBkArchiveRecord missing(ArchiveRecordKind::DiskSet, index.get(), Bk() + "Docs/1234/DiskSet.dat");
    EXPECT_FALSE(missing.Refresh());
    // Even when the file cannot be read, the record gets a date from the folder name, here 1234.
    EXPECT_EQ(missing.GetTime(), platform::Time(1234));
    EXPECT_TRUE(missing.GetDiskFlags().empty());
}

TEST(ReadDiskSettings, FieldsOfTheStoredValue) {
    testsupport::TempDir dir;
    // The stored fields are separated by ";" and start with path, drive type and size. An empty
    // path becomes "?", missing trailing fields become 0, and the path may itself hold a ";":
    // "/mnt/a;b;3;..." gives the path "/mnt/a;b" and type 3, Fixed.
    const std::pair<const char*, CDiskDrive> cases[] = {
        {"/media/E;2;1000;1;0;0", {"/media/E", platform::DriveType::Removable, 1000, 1, 0, 0}},
        {";5", {"?", platform::DriveType::CdRom, 0, 0, 0, 0}},
        {"/mnt/a;b;3;8589934592;0;1;1", {"/mnt/a;b", platform::DriveType::Fixed, 8589934592, 0, 1, 1}},
        {"/mnt/x;4;4700000000", {"/mnt/x", platform::DriveType::Remote, 4700000000, 0, 0, 0}},
    };
    for (const auto& [value, expected] : cases) {
        CIniFile file(dir / "DiskSet.dat");
        file.SetString("General", "DiskSettings", value);
        CDiskDrive drive;
        EXPECT_TRUE(projects::ReadDiskSettings(file, "General", "DiskSettings", drive)) << value;
        EXPECT_EQ(drive, expected) << value;
    }
    CIniFile empty(dir / "none.dat");
    // Each field has a value unlike a default, so the test shows that a missing key returns false
    // and leaves the drive as it was.
    CDiskDrive untouched{"/keep", platform::DriveType::NoRootDir, 2, 3, 4, 5};
    EXPECT_FALSE(projects::ReadDiskSettings(empty, "General", "DiskSettings", untouched));
    EXPECT_EQ(untouched, (CDiskDrive{"/keep", platform::DriveType::NoRootDir, 2, 3, 4, 5}));
}

TEST_F(ArchiveIndexTest, SplitArchiveFileCreatesTheGroupsItNames) {
    // The index is loaded before the file exists and is not refreshed, so the groups found below
    // can come only from the record's Refresh.
    auto index = LoadedIndex();
    Touch("bk/DISKS/2000/SHDiskSet.dat", archivestest::Fixture("SHDiskSet.dat", Root()));
    auto split = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::SplitArchive, index.get(), Bk() + "DISKS/2000/SHDiskSet.dat");
    ASSERT_TRUE(split->Refresh());
    EXPECT_EQ(split->GetSize(), 1000);
    EXPECT_TRUE(split->IsSaved());
    EXPECT_EQ(split->GetDiskFlags(), (std::vector<bool>{true, false}));
    EXPECT_EQ(split->GetDiskSettings(), (CDiskDrive{"?", platform::DriveType::CdRom, 0, 0, 0, 0}));
    const auto parts = split->GetParts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].GetProjectName(), "Photos");
    EXPECT_EQ(parts[0].GetFileNumbers(), (std::vector<int32_t>{1, 2}));
    // The part refers to the very group the index holds, not to a second one of the same name.
    EXPECT_EQ(parts[0].GetGroup(), index->GetProject("Photos", false));
    // A part has its own saved flag, which can differ from that of the whole split archive.
    EXPECT_FALSE(parts[1].IsSaved());
    EXPECT_TRUE(index->GetProject("Docs", false));

    CBkArchiveRecord missing(ArchiveRecordKind::SplitArchive, index.get(), Bk() + "DISKS/3000/SHDiskSet.dat");
    EXPECT_FALSE(missing.Refresh());
    EXPECT_EQ(missing.GetTime(), platform::Time(3000));
}

}  // namespace

namespace {

TEST_F(ArchiveIndexTest, AnArchiveFoundByAScanBeforeItsRunAddsItIsListedOnceAndUnsaved) {
    const std::string path = Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip");
    auto index = LoadedIndex();
    index->Refresh(0, false);
    // The scan has already listed this path as saved. Adding it must reuse that entry and turn it
    // unsaved; a second entry would make the size below 2.
    ASSERT_TRUE(index->AddArchive("Docs", path));
    const auto archives = index->GetProject("Docs", false)->GetArchives();
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_FALSE(archives[0]->IsSaved());
    EXPECT_EQ(index->GetUnsavedArchives().size(), 1u);
}

}  // namespace
