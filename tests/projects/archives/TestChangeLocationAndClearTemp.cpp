/*
 * Checks two jobs of the archive index that change the disk: moving BkFiles.lst to another backup
 * folder, and emptying the program's temporary folders. The first fixture saves an index holding
 * one archive and keeps its file text and locations as a baseline for later comparison. The second
 * lays out real folders, links and a mount under the test directory, writes a BkFiles.lst naming
 * several locations, loads it, runs ClearTemp and then looks at what is left. Both build on
 * ArchiveIndexTest for the directory, the config and the loading helpers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "common/CLogFile.h"
#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "platform/core/FileUtil.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "tests/projects/archives/ArchivesTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

using archivestest::ArchiveIndexTest;
using archivestest::ReadText;

class ChangeLocationTest : public ArchiveIndexTest {
protected:
    // The baseline is taken only after Save, so oldFile holds the file with the Docs archive in
    // it. A failed ASSERT here keeps the test body from running against a half-built index.
    void SetUp() override {
        Touch("bk/Docs/Docs_m07-01-2009_14#05#59.zip");
        index = LoadedIndex();
        ASSERT_TRUE(index->AddArchive("Docs", Bk() + "Docs/Docs_m07-01-2009_14#05#59.zip"));
        ASSERT_TRUE(index->Save());
        ASSERT_TRUE(ReadText(Bk() + "BkFiles.lst", oldFile));
        index->GetLocations(oldLocations);
    }
    std::vector<CBkFolderLocation> Locations() const {
        std::vector<CBkFolderLocation> locations;
        index->GetLocations(locations);
        return locations;
    }
    // Compares the folder in memory, the list of locations and the exact text of BkFiles.lst, so a
    // change that is undone in only one of these still fails. The argument only labels the failure
    // message.
    void ExpectUnchanged(const std::string& what) {
        EXPECT_EQ(index->GetFolder(), Bk()) << what;
        EXPECT_EQ(Locations(), oldLocations) << what;
        std::string now;
        EXPECT_TRUE(ReadText(Bk() + "BkFiles.lst", now)) << what;
        EXPECT_EQ(now, oldFile) << what;
    }

    std::unique_ptr<CBkArchiveIndex> index;
    std::string oldFile;
    std::vector<CBkFolderLocation> oldLocations;
};

TEST_F(ChangeLocationTest, TheSameFolderInAnotherSpellingChangesNothing) {
    // All four spellings reduce to the same folder by text alone: Root()//bk/./ loses the doubled
    // slash and the dot, and /x/../bk loses x, a folder this test never creates.
    for (const std::string& spelling : {Bk(), Root() + "/bk", Root() + "//bk/./", Root() + "/x/../bk"}) {
        EXPECT_TRUE(index->ChangeLocation(spelling)) << spelling;
        ExpectUnchanged(spelling);
    }
    // A link has a different path even after its spelling is tidied, so it can be recognised only
    // by asking the file system. ExpectUnchanged also requires that GetFolder still gives the
    // original path, not the link's.
    fs::create_directory_symlink(Root() + "/bk", Root() + "/link");
    EXPECT_TRUE(index->ChangeLocation(Root() + "/link"));
    ExpectUnchanged("a link to the folder");
}

TEST_F(ChangeLocationTest, RefusedChangesLeaveEverythingAsItWas) {
    // An existing folder where the new BkFiles.lst cannot be written (a folder stands in its way).
    fs::create_directories(Root() + "/blocked/BkFiles.lst");
    // The first three cases fail before there is a usable folder, while the last fails at writing
    // the file. That one shows that the folder and locations in memory must still be the old ones
    // after a failed save.
    const std::pair<std::string, const char*> cases[] = {
        {"", "empty"},
        {"relative/bk", "relative"},
        {Root() + "/no/such/parent/bk", "a folder that cannot be created"},
        {Root() + "/blocked", "the save fails"},
    };
    for (const auto& [folder, what] : cases) {
        EXPECT_FALSE(index->ChangeLocation(folder)) << what;
        EXPECT_TRUE(index->GetError().IsSet()) << what;
        ExpectUnchanged(what);
    }
    // A refusal must not leave part of the missing parent chain behind, nor clear away the folder
    // that blocked the save.
    EXPECT_FALSE(fs::exists(Root() + "/no/such"));
    EXPECT_TRUE(fs::exists(Root() + "/blocked/BkFiles.lst"));
}

TEST_F(ChangeLocationTest, ANewFolderTakesTheFileAndAnEmptiedOldLocationGoes) {
    // The old folder still holds the project's archives: its location stays.
    const std::string kept = Root() + "/kept/";
    ASSERT_TRUE(index->ChangeLocation(kept));
    EXPECT_EQ(index->GetFolder(), kept);
    EXPECT_FALSE(fs::exists(Bk() + "BkFiles.lst"));
    auto locations = Locations();
    ASSERT_EQ(locations.size(), 2u);
    // The old folder stays at index 0 and the new one is appended, becoming the current location.
    EXPECT_EQ(locations[1].Folder, kept);
    EXPECT_EQ(locations[1].Id, index->GetCurrentLocationId());
    std::string written;
    ASSERT_TRUE(ReadText(kept + "BkFiles.lst", written));
    // The archive itself has not moved, so the file in the new folder must still give its full
    // path in the old one.
    EXPECT_NE(written.find("Ar_0=" + Bk() + "Docs/Docs_m07-01-2009_14#05#59.zip"), std::string::npos);

    // Leaving a folder that holds nothing but BkFiles.lst drops it and its location.
    const std::string next = Root() + "/next";
    // This path is passed without a closing slash but is stored with one, as the check on
    // locations[1] shows. The count stays at 2 because kept is dropped as next is added.
    ASSERT_TRUE(index->ChangeLocation(next));
    EXPECT_FALSE(fs::exists(kept));
    locations = Locations();
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0].Folder, Bk());
    EXPECT_EQ(locations[1].Folder, next + "/");
    ASSERT_TRUE(ReadText(next + "/BkFiles.lst", written));
    EXPECT_EQ(written.find(kept), std::string::npos);

    // Back to a folder that is a location already: its id is reused.
    ASSERT_TRUE(index->ChangeLocation(Bk()));
    // Bk() kept its entry through both moves because its archive is still there, so the id from
    // the baseline must come back instead of a new one.
    EXPECT_EQ(index->GetCurrentLocationId(), oldLocations[0].Id);
}

// ---- Temporary folders ---------------------------------------------------------------------

class ClearTempTest : public ArchiveIndexTest {
protected:
    // The base class is built first, so dir is ready when tmp is initialised. TMPDIR then points
    // inside the test directory, which keeps the system temporary folder used here away from the
    // real one.
    ClearTempTest() : tmp("TMPDIR", dir / "systmp") { fs::create_directories(dir / "systmp"); }

    // Sets up three locations: bk (current), old and linked, whose Temp is a link to an outside folder.
    void LoadLocations() {
        // The link needs its parent folder linked to exist first. The old location is only named
        // in the list and not created here, so a test that wants files in it must make them
        // itself.
        fs::create_directories(dir / "linked");
        fs::create_directories(dir / "outside-temp/$QuentoBackup");
        Touch("outside-temp/$QuentoBackup/sentinel");
        fs::create_directory_symlink(dir / "outside-temp", dir / "linked/Temp");
        WriteIndexFile(Bk(), Lines({"[BkFolderLocation]", "FoldersCount=3", "Folder_0=1;" + Bk(),
                                    "Folder_1=2;" + (dir / "old/"), "Folder_2=3;" + (dir / "linked/")}));
        index = LoadedIndex();
    }
    // Looks at the entry itself without following a final link, so a link counts as present even
    // when its target is gone, and a removed link is not mistaken for its target.
    bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(dir / relative)); }

    testsupport::EnvGuard tmp;
    std::unique_ptr<CBkArchiveIndex> index;
};

TEST_F(ClearTempTest, EmptiesOnlyTheProgramsOwnFoldersAndKeepsTheSelectedOne) {
    config.iTempType = projects::TempFolderType::InBackupFolder;
    config.sTempFolder = dir / "chosen";
    // This home's folder in the system's temporary folder, and the one of another home there.
    const std::string systemTemp = common::RemoveBackslash(CZkBkConfig::GetSystemTempFolder()).substr(dir.Path().size() + 1);
    std::string otherTemp;
    {
        // The guard lives only for this block, so the other home is in force just while its folder
        // name is worked out.
        testsupport::EnvGuard otherHome("QUENTOBACKUP_HOME", dir / "other-home");
        otherTemp = common::RemoveBackslash(CZkBkConfig::GetSystemTempFolder()).substr(dir.Path().size() + 1);
    }
    ASSERT_EQ(systemTemp.rfind("systmp/", 0), 0u) << systemTemp;
    // Here systmp/$QuentoBackup bears the program's folder name but is not this home's folder, so
    // its file must survive. The folder chosen is not the selected type, yet its $QuentoBackup is
    // still a candidate for removal.
    for (const std::string& file : std::vector<std::string>{"bk/Temp/$QuentoBackup/a.tmp", "bk/Temp/$QuentoBackup/sub/b.tmp",
                                    "old/Temp/$QuentoBackup/c.tmp", "chosen/$QuentoBackup/d.tmp",
                                    systemTemp + "/e.tmp",
                                    // the user's files beside the program's folders, another home's work
                                    "bk/Temp/user.txt", "old/Temp/user.txt", "chosen/user.txt", "systmp/user.txt",
                                    "outside/sentinel", otherTemp + "/f.tmp", "systmp/$QuentoBackup/g.tmp"})
        Touch(file);
    // Made after the files, because touching c.tmp is what brings the parent folder into being.
    fs::create_directory_symlink(dir / "outside", dir / "old/Temp/$QuentoBackup/link");
    LoadLocations();

    EXPECT_TRUE(index->ClearTemp()) << ::testing::PrintToString(index->TakeWarnings());
    // The selected folder (type 1: the current location's) is emptied and kept.
    EXPECT_TRUE(Exists("bk/Temp/$QuentoBackup"));
    EXPECT_TRUE(common::IsDirEmpty(dir / "bk/Temp/$QuentoBackup"));
    // The other candidates are emptied and removed; a link inside goes, not what it points to.
    for (const std::string& gone : std::vector<std::string>{"old/Temp/$QuentoBackup", "chosen/$QuentoBackup", systemTemp})
        EXPECT_FALSE(Exists(gone)) << gone;
    for (const std::string& kept : std::vector<std::string>{"bk/Temp/user.txt", "old/Temp/user.txt", "chosen/user.txt", "systmp/user.txt",
                                    "outside/sentinel", "outside-temp/$QuentoBackup/sentinel", otherTemp + "/f.tmp",
                                    "systmp/$QuentoBackup/g.tmp"})
        EXPECT_TRUE(Exists(kept)) << kept;
}

TEST_F(ClearTempTest, ALinkInPlaceOfATemporaryFolderIsLeftAndReported) {
    config.iTempType = projects::TempFolderType::InChosenFolder;
    config.sTempFolder = dir / "chosen";
    Touch("outside/sentinel");
    fs::create_directories(dir / "chosen");
    // The selected temporary folder is itself a link here, so emptying it would delete
    // outside/sentinel. ClearTemp has to return false and leave the target alone.
    fs::create_directory_symlink(dir / "outside", dir / "chosen/$QuentoBackup");
    LoadLocations();

    EXPECT_FALSE(index->ClearTemp());
    EXPECT_TRUE(Exists("outside/sentinel"));
    EXPECT_TRUE(Exists("outside-temp/$QuentoBackup/sentinel"));
    const std::vector<std::string> warnings = index->TakeWarnings();
    EXPECT_EQ(warnings.size(), 2u) << ::testing::PrintToString(warnings);
}

// BkFiles.lst names the locations whose temporary folders are emptied: a location that is not
// an absolute folder in its plain spelling is refused with a log line, and one that holds the
// user's own files loses nothing but the program's folder.
TEST_F(ClearTempTest, LocationsFromADamagedFileLeadNowhereElse) {
    config.iTempType = projects::TempFolderType::System;
    for (const std::string& file : std::vector<std::string>{"victim/Temp/$QuentoBackup/precious", "victim/Temp/notes.txt",
                                                            "home/doc.txt", "home/Temp/notes.txt", "home/Temp/sub/more.txt",
                                                            "home/Temp/$QuentoBackup/x.tmp", "fileTemp/Temp"})
        Touch(file);
    fs::create_directory_symlink(dir / "victim", dir / "home/Temp/outside");
    // The first two entries both resolve to victim, whose Temp/$QuentoBackup/precious would be
    // deleted if either were accepted.
    const std::pair<std::string, std::string> refused[] = {
        {"Folder_1=2;" + (dir / "bk/../victim/"), "a '..' part"},
        {"Folder_2=3;" + (dir / "./victim/"), "a '.' part"},
        {"Folder_3=4;victim/", "relative"},
        {"Folder_4=5;", "no folder"},
        {"Folder_5=", "empty"},
    };
    std::vector<std::string> lines{"[BkFolderLocation]", "FoldersCount=8", "Folder_0=1;" + Bk()};
    for (const auto& [line, what] : refused)
        lines.push_back(line);
    // These two are well-formed and must load. The first has user files and a link to victim
    // beside the program's folder; the second has a plain file where the Temp folder would be.
    lines.push_back("Folder_6=7;" + (dir / "home/"));
    lines.push_back("Folder_7=8;" + (dir / "fileTemp/"));
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        WriteIndexFile(Bk(), text);
    }
    CLogFile log;
    ASSERT_TRUE(log.Open(dir / "archives.log"));
    // Built by hand instead of through LoadedIndex so that the log can be passed in.
    index = std::make_unique<CBkArchiveIndex>(&config, &log);
    index->Load();
    std::vector<CBkFolderLocation> locations;
    index->GetLocations(locations);
    // Read before ClearTemp runs, so the count covers loading alone. Of the eight entries, five
    // are refused with one warning each and three remain: bk, home and fileTemp.
    const std::vector<std::string> warnings = index->TakeWarnings();
    EXPECT_EQ(locations.size(), 3u);
    EXPECT_EQ(warnings.size(), std::size(refused)) << ::testing::PrintToString(warnings);
    log.Close();
    std::string logged;
    ASSERT_TRUE(ReadText(dir / "archives.log", logged));
    for (const auto& [line, what] : refused) {
        // The key and the value it held, in one line.
        const size_t at = logged.find(line.substr(0, line.find('=')));
        EXPECT_NE(at, std::string::npos) << what << ": " << logged;
        if (at != std::string::npos) {
            // Cuts the log from the key to the end of its line, so a value logged on some other
            // line does not count. Without a closing newline the length becomes huge and substr
            // simply takes the rest.
            EXPECT_NE(logged.substr(at, logged.find('\n', at) - at).find(line.substr(line.find('=') + 1)), std::string::npos)
                << what << ": " << logged;
        }
    }

    EXPECT_TRUE(index->ClearTemp()) << ::testing::PrintToString(index->TakeWarnings());
    for (const std::string& kept : std::vector<std::string>{"victim/Temp/$QuentoBackup/precious", "victim/Temp/notes.txt",
                                                            "home/doc.txt", "home/Temp/notes.txt", "home/Temp/sub/more.txt",
                                                            "home/Temp/outside", "fileTemp/Temp"})
        EXPECT_TRUE(Exists(kept)) << kept;
    EXPECT_FALSE(Exists("home/Temp/$QuentoBackup"));
}

TEST_F(ClearTempTest, NeverEntersAnotherFileSystemMountedInside) {
    if (geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    config.iTempType = projects::TempFolderType::System;
    Touch("outside/sentinel");
    Touch("old/Temp/$QuentoBackup/x.tmp");
    fs::create_directories(dir / "old/Temp/$QuentoBackup/mnt");
    // The mounted folder shows the contents of outside, so a deletion that went into mnt would
    // remove the real sentinel. The mount point must exist before mount is called.
    ASSERT_EQ(testsupport::RunProgram({"mount", "--bind", dir / "outside", dir / "old/Temp/$QuentoBackup/mnt"}), 0);
    LoadLocations();

    EXPECT_FALSE(index->ClearTemp());
    EXPECT_TRUE(Exists("outside/sentinel"));
    // Meeting the mount makes ClearTemp report failure, but ordinary files beside it are still
    // removed.
    EXPECT_FALSE(Exists("old/Temp/$QuentoBackup/x.tmp"));
    EXPECT_FALSE(index->TakeWarnings().empty());
    // The checks above are EXPECT, which carry on after a failure, so this unmount is still
    // reached.
    EXPECT_EQ(testsupport::RunProgram({"umount", dir / "old/Temp/$QuentoBackup/mnt"}), 0);
}

}  // namespace
