#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/core/FileAttributes.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Time.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkRootItem.h"
#include "tests/projects/catalogue/CatalogueTestSupport.h"
#include "tests/support/DescriptorsTaken.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FatMount.h"
#include "tests/support/FileHolder.h"
#include "tests/support/LocaleAndZone.h"
#include "tests/support/OpenFileLimitGuard.h"
#include "tests/support/TempDir.h"

namespace {

using cataloguetest::RecordingSink;
using projects::EntryState;
using projects::TimeMode;
using projects::UpdateMode;
using testsupport::TempDir;

constexpr int64_t kJan2020 = 1577880000;

CBkFileType Type(const char* mask, int32_t flags) {
    CBkFileType type;
    type.mask = mask;
    type.flags = flags;
    return type;
}

// A root folder on disk, its default folder entry and the catalogue folder of its previous runs.
class ScanTest : public ::testing::Test {
protected:
    ScanTest() : root(nullptr) {
        (void)root.SetRootPath(dir.Path() + "/");
        catalogue.Path = root.GetRootPath();
    }

    CBkFolderItem& Item() { return root.GetDefaultFolder(); }

    std::string Write(const std::string& relative, const std::string& content, int64_t mtime = kJan2020) {
        const std::string path = dir.WriteFile(relative, content);
        const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    }

    // One directory of a run the way the backup run drives it: scan into a work folder, test it
    // against the catalogue, merge it, and (when files that are gone leave the catalogue) purge.
    bool Run(const std::string& relativeDir = "", bool keep = true) {
        CBkFileListFolder work(nullptr, catalogue.Path, 0);
        if (keep) {
            catalogue.MarkAll(projects::KeepUnchanged::Yes);
            work.MarkAll(projects::KeepUnchanged::Yes);
        }
        EXPECT_TRUE(work.ScanDirectory(root.GetRootPath() + relativeDir, TimeMode::Utc));
        const bool result = work.Update(&Item(), UpdateMode::All, &catalogue);
        lastRun.clear();
        for (const CBkFileEntry& entry : work.GetEntries())
            lastRun[entry.Folder + entry.FileName] = entry.State;
        warnings = work.TakeWarnings();
        catalogue.AddEntries(work);
        if (keep)
            catalogue.PurgeNotFound();
        return result;
    }

    // Stores what the last run selected in archive `archive`, as the run's save does.
    void Store(int archive) { catalogue.StampArchiveNumber(archive); }

    int ArchiveOf(const std::string& folder, const std::string& name) {
        const auto pos = catalogue.FindEntry(folder, name);
        return pos == nullptr ? -1 : pos->ArchiveNumber;
    }

    TempDir dir;
    CBkRootItem root;
    CBkProjectFileList list;  // the catalogue's archives
    CBkFileListFolder catalogue{&list, "", 0};
    std::map<std::string, EntryState> lastRun;
    std::vector<std::string> warnings;
};

// The change test of files from several folders in turn, one of which the catalogue lists and one
// it does not: a file of the listed folder is compared with its catalogued version, whichever
// folder came before it.
TEST_F(ScanTest, FilesOfListedAndNewFoldersInTurnAreComparedEachWithItsOwn) {
    Item().IncludeList.Add(Type("*.*", projects::DetectChanges::kByDate | projects::DetectChanges::kOpenFiles));
    Write("A/kept.txt", "same");
    Run("A/");
    Write("A/added.txt", "new");
    Write("B/first.txt", "new");
    Write("B/second.txt", "new");
    CBkFileListFolder a(nullptr, catalogue.Path, 0);
    CBkFileListFolder b(nullptr, catalogue.Path, 0);
    ASSERT_TRUE(a.ScanDirectory(root.GetRootPath() + "A/", TimeMode::Utc));
    ASSERT_TRUE(b.ScanDirectory(root.GetRootPath() + "B/", TimeMode::Utc));
    const CBkFileEntry* kept = a.FindEntry("A/", "kept.txt");
    const CBkFileEntry* added = a.FindEntry("A/", "added.txt");
    ASSERT_TRUE(kept && added);
    CBkFileListFolder work(nullptr, catalogue.Path, 0);
    catalogue.MarkAll(projects::KeepUnchanged::Yes);
    work.MarkAll(projects::KeepUnchanged::Yes);
    const CBkFileEntry* first = b.FindEntry("B/", "first.txt");
    const CBkFileEntry* second = b.FindEntry("B/", "second.txt");
    ASSERT_TRUE(first && second);
    work.ReplaceEntries({*first, *kept, *second, *added});
    EXPECT_TRUE(work.Update(&Item(), UpdateMode::All, &catalogue));
    std::map<std::string, EntryState> states;
    for (const CBkFileEntry& entry : work.GetEntries())
        states[entry.Folder + entry.FileName] = entry.State;
    EXPECT_EQ(states, (std::map<std::string, EntryState>{{"A/added.txt", EntryState::New},
                                                          {"B/first.txt", EntryState::New},
                                                          {"A/kept.txt", EntryState::Unchanged},
                                                          {"B/second.txt", EntryState::New}}));
}

TEST_F(ScanTest, ListsTheFilesOfOneDirectoryWithoutFollowingLinksToFolders) {
    Write("docs/a.txt", "hello", 1500000000);
    Write("docs/.hidden", "x");
    Write("docs/sub/deeper.txt", "x");
    const std::string readOnly = Write("docs/ro.txt", "x");
    chmod(readOnly.c_str(), 0444);
    ASSERT_EQ(symlink("a.txt", (dir / "docs/link-to-file").c_str()), 0);
    ASSERT_EQ(symlink("..", (dir / "docs/loop").c_str()), 0);
    ASSERT_EQ(symlink("loop2", (dir / "docs/loop2").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "docs/fifo").c_str(), 0644), 0);

    CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
    ASSERT_TRUE(folder.ScanDirectory(root.GetRootPath() + "docs/", TimeMode::Utc));
    std::map<std::string, CBkFileEntry> found;
    for (const CBkFileEntry& entry : folder.GetEntries())
        found[entry.FileName] = entry;
    ASSERT_EQ(found.size(), 4u);
    const CBkFileEntry& a = found.at("a.txt");
    EXPECT_EQ(a.Folder, "docs/");
    EXPECT_EQ(a.Size, 5);
    EXPECT_EQ(a.Time.Seconds(), 1500000000);
    EXPECT_EQ(a.Attributes, platform::kAttrArchive);
    EXPECT_EQ(a.State, EntryState::NotSelected);
    EXPECT_EQ(a.Crc, 0u);
    EXPECT_EQ(a.FolderHash, 0u);
    EXPECT_EQ(found.at(".hidden").Attributes, platform::kAttrArchive | platform::kAttrHidden);
    EXPECT_EQ(found.at("ro.txt").Attributes, platform::kAttrArchive | platform::kAttrReadOnly);
    EXPECT_EQ(found.at("link-to-file").Size, 5);
    // What cannot be stored is said; a link to a folder is simply not a file.
    const std::string docs = root.GetRootPath() + "docs/";
    std::vector<std::string> warnings = folder.GetWarnings();
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Se omite [" + docs + "fifo]: no es un archivo normal (una FIFO, un socket o un dispositivo)",
                            "Se omite el enlace [" + docs +
                                "loop2]: no lleva a ninguna parte (demasiados enlaces simbólicos en la ruta)"}));
}

// A link planted by another user is not followed to a file that user does not own (it could lead a
// run with more rights than the user's to what only the run may read); a link that user's own file,
// or a link of this process's user, is followed as before.
TEST_F(ScanTest, ALinkOfAnotherUserIsFollowedOnlyToThatUsersOwnFiles) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link another owner needs root";
    constexpr uid_t kOther = 65534;
    const std::string secret = Write("private/secret", "root's own");
    const std::string theirs = Write("private/theirs", "the other user's");
    ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
    Write("docs/a.txt", "x");
    const std::string docs = root.GetRootPath() + "docs/";
    for (const auto& [name, target] : {std::pair{"planted", secret}, std::pair{"own-file", theirs}}) {
        ASSERT_EQ(symlink(target.c_str(), (docs + name).c_str()), 0);
        ASSERT_EQ(lchown((docs + name).c_str(), kOther, kOther), 0);
    }
    ASSERT_EQ(symlink(secret.c_str(), (docs + "mine").c_str()), 0);

    CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
    ASSERT_TRUE(folder.ScanDirectory(docs, TimeMode::Utc));
    std::set<std::string> names;
    for (const CBkFileEntry& entry : folder.GetEntries())
        names.insert(entry.FileName);
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "own-file", "mine"}));
    EXPECT_EQ(folder.GetWarnings(), std::vector<std::string>{"Se omite el enlace [" + docs + "planted]: " +
                                                             "un enlace de otro usuario a un archivo que no es suyo: no se sigue"});
}

TEST_F(ScanTest, LastWriteTimesByTheUtcAndTheLocalRoute) {
    testsupport::TimeZoneGuard zone("Europe/Madrid");
    Write("summer.txt", "x", 1500000000);
    Write("winter.txt", "x", 1485000000);
    for (const TimeMode timeMode : {TimeMode::Local, TimeMode::Utc}) {
        CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
        ASSERT_TRUE(folder.ScanDirectory(root.GetRootPath(), timeMode));
        std::map<std::string, int64_t> times;
        for (const CBkFileEntry& entry : folder.GetEntries())
            times[entry.FileName] = entry.Time.Seconds();
        EXPECT_EQ(times, (std::map<std::string, int64_t>{{"summer.txt", 1500000000}, {"winter.txt", 1485000000}}))
            << static_cast<int>(timeMode);
    }
}

TEST_F(ScanTest, LastWriteTimesFarOutsideTheCalendarDoNotOverflow) {
    // tmpfs keeps any 64-bit time, which no file time (100 ns units since 1601) can hold.
    struct stat shmInfo {};
    if (stat("/dev/shm", &shmInfo) != 0 || !S_ISDIR(shmInfo.st_mode) || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no /dev/shm";
    std::optional<TempDir> made;
    {
        testsupport::EnvGuard tmp("TMPDIR", "/dev/shm");
        made.emplace();
    }
    const TempDir& shm = *made;
    for (const int64_t seconds : {int64_t{9000000000000000000}, int64_t{-9000000000000000000}}) {
        const std::string path = shm.WriteFile("far", "x");
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        struct stat info {};
        if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || stat(path.c_str(), &info) != 0 ||
            info.st_mtim.tv_sec != seconds)
            GTEST_SKIP() << "/dev/shm does not keep such times";
        for (const TimeMode timeMode : {TimeMode::Local, TimeMode::Utc}) {
            CBkFileListFolder folder(nullptr, shm.Path() + "/", 1);
            ASSERT_TRUE(folder.ScanDirectory(shm.Path() + "/", timeMode));
            ASSERT_EQ(folder.GetEntryCount(), 1u);
            EXPECT_EQ(folder.GetEntries().front().Time.Seconds(), seconds) << static_cast<int>(timeMode);
        }
    }
}

TEST_F(ScanTest, EmptyAndMissingDirectories) {
    dir.WriteFile("only-dirs/sub/x", "");
    CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
    EXPECT_TRUE(folder.ScanDirectory(root.GetRootPath() + "only-dirs/", TimeMode::Utc));
    EXPECT_TRUE(folder.GetEntries().empty());
    ASSERT_EQ(mkdir((dir / "empty").c_str(), 0755), 0);
    // An emptied folder was listed: its catalogued files are gone, which only a true result tells.
    EXPECT_TRUE(folder.ScanDirectory(root.GetRootPath() + "empty/", TimeMode::Utc));
    EXPECT_TRUE(folder.GetEntries().empty());
    EXPECT_FALSE(folder.ScanDirectory(root.GetRootPath() + "missing/", TimeMode::Utc));
    ASSERT_EQ(folder.GetWarnings().size(), 1u);
    EXPECT_NE(folder.GetWarnings()[0].find("missing"), std::string::npos);
    EXPECT_FALSE(folder.ScanFolder(nullptr, TimeMode::Utc));
}

// A folder that finds no descriptor free is listed once the caller has given some back; where it
// gives none back, the folder is told as not listed, with the want of descriptors as the reason.
TEST_F(ScanTest, AFolderShortOfDescriptorsIsListedOnceTheCallerGivesSomeBack) {
    Write("a.txt", "x");
    testsupport::OpenFileLimitGuard low(64);
    ASSERT_TRUE(low.Ok());
    for (const bool givesBack : {true, false}) {
        SCOPED_TRACE(givesBack ? "gives back" : "holds none");
        CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
        std::optional<testsupport::DescriptorsTaken> taken(std::in_place, 0);
        int asked = 0;
        const bool listed = folder.ScanDirectory(root.GetRootPath(), TimeMode::Utc, nullptr, nullptr, [&] {
            ++asked;
            if (givesBack)
                taken.reset();
            return givesBack;
        });
        taken.reset();
        EXPECT_EQ(listed, givesBack);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(folder.GetEntryCount(), givesBack ? 1u : 0u);
        if (!givesBack) {
            ASSERT_EQ(folder.GetWarnings().size(), 1u);
            EXPECT_NE(folder.GetWarnings()[0].find("hay demasiados archivos abiertos"), std::string::npos)
                << folder.GetWarnings()[0];
        }
    }
}

TEST_F(ScanTest, NamesTheCatalogueCannotCarryAreLeftOutWithAWarning) {
    Write("line\nbreak.txt", "x");
    Write("a\";\"b", "x");
    Write("fine \"quoted\";name", "x");
    CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
    ASSERT_TRUE(folder.ScanFolder(&Item(), TimeMode::Utc));
    ASSERT_EQ(folder.GetEntryCount(), 1u);
    EXPECT_EQ(folder.GetEntries().front().FileName, "fine \"quoted\";name");
    EXPECT_EQ(folder.GetWarnings().size(), 2u);
}

// A file or folder of the form of the program's temporary ones (a save or a restore on its way,
// or one a killed process or a power cut left, whatever its owner) is never stored nor walked; a
// name that only looks alike is a person's file.
TEST_F(ScanTest, TheProgramsTemporaryFilesAreNeitherStoredNorWalked) {
    const std::string tag = ".qbtmp-0a1b2c3d-4242-123456-Ab12Cd";
    Write("report.txt" + tag, "a restore's file on its way");
    Write("folder" + tag + "/inside.txt", "x");
    Write("report.txt.qbtmp-notours", "a person's");
    Write("report.txt", "kept");
    CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
    std::vector<std::string> subfolders;
    ASSERT_TRUE(folder.ScanDirectory(root.GetRootPath(), TimeMode::Utc, &subfolders));
    std::set<std::string> names;
    for (const CBkFileEntry& entry : folder.GetEntries())
        names.insert(entry.FileName);
    EXPECT_EQ(names, (std::set<std::string>{"report.txt", "report.txt.qbtmp-notours"}));
    EXPECT_TRUE(subfolders.empty());
    EXPECT_TRUE(folder.GetWarnings().empty());
}

TEST_F(ScanTest, ANameThatWouldRunIntoTheFolderFieldIsLeftOut) {
    // Stored, "end\";" followed by the quote that closes the name reads as the name "end" and a
    // folder that does not exist.
    Write("end\";", "x");
    Write("\";start", "x");
    Write("mid\";dle", "x");
    CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
    ASSERT_TRUE(folder.ScanFolder(&Item(), TimeMode::Utc));
    std::vector<std::string> names;
    for (const CBkFileEntry& entry : folder.GetEntries()) {
        names.push_back(entry.FileName);
        CBkFileEntry back;
        const platform::Status parsed = back.FromLine(entry.ToLine(), CBkFileEntry::kCurrentVersion);
        ASSERT_TRUE(parsed) << parsed.GetError().Text();
        EXPECT_EQ(back.FileName, entry.FileName);
        EXPECT_EQ(back.Folder, entry.Folder);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"\";start", "mid\";dle"}));
    ASSERT_EQ(folder.GetWarnings().size(), 1u);
    EXPECT_NE(folder.GetWarnings()[0].find("end\";"), std::string::npos);
}

TEST_F(ScanTest, ClassifiesWithoutAPreviousCatalogue) {
    Item().IncludeList.Add(Type("*.doc", 0x02));
    Item().IncludeList.Add(Type("*.*", 0x02));
    Item().ExcludeList.Add(Type("*.tmp", 0));
    Write("report.doc", "x");
    Write("scratch.tmp", "x");
    Write(".secret.doc", "x");
    Write("notes.txt", "x");
    CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
    ASSERT_TRUE(folder.ScanFolder(&Item(), TimeMode::Utc));
    ASSERT_TRUE(folder.Update(&Item(), UpdateMode::All, nullptr));
    std::map<std::string, EntryState> states;
    for (const CBkFileEntry& entry : folder.GetEntries())
        states[entry.FileName] = entry.State;
    EXPECT_EQ(states, (std::map<std::string, EntryState>{{".secret.doc", EntryState::NotSelected},
                                                         {"notes.txt", EntryState::Unchanged},
                                                         {"report.doc", EntryState::Unchanged},
                                                         {"scratch.tmp", EntryState::Excluded}}));

    // Only "*.doc" now: a file that no mask takes is not selected.
    Item().IncludeList.RemoveAt(1);
    for (CBkFileEntry& entry : folder.EditEntries())
        entry.State = EntryState::NotSelected;
    ASSERT_TRUE(folder.Update(&Item(), UpdateMode::All, nullptr));
    for (const CBkFileEntry& entry : folder.GetEntries())
        states[entry.FileName] = entry.State;
    EXPECT_EQ(states.at("notes.txt"), EntryState::NotSelected);
    // Hidden files are allowed by their type.
    Item().IncludeList.ElementAt(0).flags |= projects::DetectChanges::kHiddenFiles;
    ASSERT_TRUE(folder.Update(&Item(), UpdateMode::All, nullptr));
    for (const CBkFileEntry& entry : folder.GetEntries())
        states[entry.FileName] = entry.State;
    EXPECT_EQ(states.at(".secret.doc"), EntryState::Unchanged);
}

TEST_F(ScanTest, ChangesByDate) {
    struct Case {
        int64_t newTime;
        uint32_t options;
        EntryState expected;  // state in the second run; NotSelected = not taken
    };
    constexpr EntryState kNotTaken = EntryState::NotSelected;
    constexpr EntryState kNew = EntryState::New;
    const Case cases[] = {
        {kJan2020, 0x02, kNotTaken},      {kJan2020 + 60, 0x02, kNew}, {kJan2020 - 60, 0x02, kNew},
        {kJan2020 - 60, 0x06, kNotTaken}, {kJan2020 + 60, 0x06, kNew}, {kJan2020 + 60, 0x00, kNotTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.newTime - kJan2020 << " options " << c.options);
        catalogue.Clear();
        Item().IncludeList.RemoveAll();
        Item().IncludeList.Add(Type("*.*", static_cast<int32_t>(c.options | projects::DetectChanges::kOpenFiles)));
        Write("f.txt", "x");
        Run("", false);
        EXPECT_EQ(lastRun, (std::map<std::string, EntryState>{{"f.txt", EntryState::New}}));
        Store(1);
        Write("f.txt", "x", c.newTime);
        EXPECT_TRUE(Run("", false));
        EXPECT_EQ(lastRun.count("f.txt") ? lastRun["f.txt"] : kNotTaken, c.expected);
    }
}

// Times are kept to the second. A file changed in the second the run that stored it read it keeps
// its catalogued time: it is taken again when that time is not before the second the run was named
// in (nor ahead of the clock). By date, a differing size is a change whatever the times say.
TEST_F(ScanTest, AChangeWithinTheCataloguedSecondIsTakenAgain) {
    list.Archives = {"Docs_m01-01-2020_12#00#00.zip"};
    const int64_t named = projects::ParseArchiveTime("01-01-2020_12#00#00").Seconds();
    const int64_t ahead = platform::Time::Now().Seconds() + 3600;
    struct Case {
        int64_t time;         // of both versions
        const char* changed;  // the second version's bytes (the first is "x")
        uint32_t options;
        EntryState expected;  // state in the second run; NotSelected = not taken
    };
    constexpr EntryState kNotTaken = EntryState::NotSelected;
    constexpr EntryState kNew = EntryState::New;
    const Case cases[] = {
        {named, "y", 0x02, kNew},          {named + 30, "y", 0x02, kNew},     {named + 30, "y", 0x06, kNew},
        {named - 1, "y", 0x02, kNotTaken}, {named - 60, "yz", 0x02, kNew},    {named - 60, "", 0x06, kNew},
        {ahead, "y", 0x02, kNotTaken},     {named + 30, "yz", 0x00, kNotTaken},
    };
    // an archive whose name gives no time: no naming time to go by
    CBkProjectFileList otherNames;
    otherNames.Archives = {"Docs_mxx-yy-2020_12#00#00.zip", "Docs.zip"};
    EXPECT_FALSE(otherNames.ArchiveNamingTime(1).IsValid());
    EXPECT_FALSE(otherNames.ArchiveNamingTime(2).IsValid());
    EXPECT_FALSE(otherNames.ArchiveNamingTime(3).IsValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time - named << " s after naming, \"" << c.changed << "\", options "
                                        << c.options);
        catalogue.Clear();
        Item().IncludeList.RemoveAll();
        Item().IncludeList.Add(Type("*.*", static_cast<int32_t>(c.options | projects::DetectChanges::kOpenFiles)));
        Write("f.txt", "x", c.time);
        Run("", false);
        Store(1);
        Write("f.txt", c.changed, c.time);
        EXPECT_TRUE(Run("", false));
        EXPECT_EQ(lastRun.count("f.txt") ? lastRun["f.txt"] : kNotTaken, c.expected);
    }
}

// FAT keeps last writes to the even second: a file written in the odd second the run was named in
// shows the second before it, which the rule must take as the naming second's (on other file
// systems a time a second before the naming is not taken, above).
TEST_F(ScanTest, OnFatAChangeInTheNamingSecondIsTakenAgainThoughItShowsTheSecondBefore) {
    testsupport::FatMount fat(dir, dir / "fat");
    if (!fat.Skip().empty())
        GTEST_SKIP() << fat.Skip();
    (void)root.SetRootPath(fat.MountPoint() + "/");
    catalogue.Path = root.GetRootPath();
    list.Archives = {"Docs_m01-01-2020_12#00#01.zip"};  // an odd second
    const int64_t named = projects::ParseArchiveTime("01-01-2020_12#00#01").Seconds();
    struct Case {
        int64_t time;         // given to both versions
        EntryState expected;  // state in the second run; NotSelected = not taken
    };
    constexpr EntryState kNotTaken = EntryState::NotSelected;
    const Case cases[] = {
        {named, EntryState::New},      // kept as named - 1
        {named + 1, EntryState::New},  // kept as it is
        {named - 1, EntryState::New},  // a write before the naming, which FAT cannot tell from one in it
        {named - 2, kNotTaken},
        {named - 3, kNotTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time - named << " s after naming");
        catalogue.Clear();
        Item().IncludeList.RemoveAll();
        Item().IncludeList.Add(Type("*.*", static_cast<int32_t>(0x02 | projects::DetectChanges::kOpenFiles)));
        const std::string file = Write("fat/f.txt", "x", c.time);
        ASSERT_EQ(platform::QueryPath(file)->mtimeSeconds % 2, 0) << "FAT keeps even seconds";
        Run("", false);
        Store(1);
        Write("fat/f.txt", "y", c.time);
        EXPECT_TRUE(Run("", false));
        EXPECT_EQ(lastRun.count("f.txt") ? lastRun["f.txt"] : kNotTaken, c.expected);
    }
}

TEST_F(ScanTest, ChangesByContentAndOnlyNewFilesWithoutEither) {
    Item().IncludeList.Add(Type("*.*", projects::DetectChanges::kByContent | projects::DetectChanges::kOpenFiles));
    Write("same.txt", "abcd");
    Write("changed.txt", "abcd");
    Write("resized.txt", "abcd");
    Run();
    EXPECT_EQ(catalogue.FindEntry("", "same.txt")->Crc, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("abcd"), 4)));
    Store(1);
    Write("changed.txt", "abcX");  // same size and date
    Write("resized.txt", "abcde");
    Write("new.txt", "");
    EXPECT_TRUE(Run());
    EXPECT_EQ(lastRun, (std::map<std::string, EntryState>{{"changed.txt", EntryState::New},
                                                          {"new.txt", EntryState::New},
                                                          {"resized.txt", EntryState::New},
                                                          {"same.txt", EntryState::Unchanged}}));
    EXPECT_EQ(catalogue.FindEntry("", "changed.txt")->State, EntryState::Changed);
    EXPECT_EQ(catalogue.FindEntry("", "changed.txt")->PrevArchiveNumber, 1);
    EXPECT_EQ(catalogue.FindEntry("", "new.txt")->Crc, 0u);

    Item().IncludeList.ElementAt(0).flags = projects::DetectChanges::kOpenFiles;
    Store(2);
    Write("changed.txt", "something else", kJan2020 + 999);
    Write("newer.txt", "");
    Run("", false);
    EXPECT_EQ(lastRun, (std::map<std::string, EntryState>{{"newer.txt", EntryState::New}}));
}

TEST_F(ScanTest, IncludeAllUsesTheFolderOptionsAndKeepingKeepsUnchanged) {
    Item().IncludeList.Add(Type("*.doc", projects::DetectChanges::kByDate | projects::DetectChanges::kOpenFiles | 0x100));
    Item().uDetectChanges = projects::DetectChanges::kByDate | projects::DetectChanges::kOpenFiles | 0x400;
    Write("a.doc", "x");
    Write("b.txt", "x");
    Write(".c.txt", "x");
    Item().iIncludeMethod = projects::IncludeMethod::Matching;
    EXPECT_TRUE(Run("", false));
    EXPECT_EQ(lastRun, (std::map<std::string, EntryState>{{"a.doc", EntryState::New}}));
    EXPECT_EQ(catalogue.FindEntry("", "a.doc")->Compression, 0x100);

    Item().iIncludeMethod = projects::IncludeMethod::All;
    EXPECT_FALSE(Run("", false));  // the hidden file is not allowed by the folder
    EXPECT_EQ(lastRun, (std::map<std::string, EntryState>{{"b.txt", EntryState::New}}));
    EXPECT_EQ(catalogue.FindEntry("", "b.txt")->Compression, 0x400);

    EXPECT_FALSE(Run("", true));
    EXPECT_EQ(lastRun,
              (std::map<std::string, EntryState>{{"a.doc", EntryState::Unchanged}, {"b.txt", EntryState::Unchanged}}));
}

TEST_F(ScanTest, AFileHeldByAnotherProgramIsNotTakenButKeepsItsCatalogueEntry) {
    Item().IncludeList.Add(Type("*.*", projects::DetectChanges::kByDate));
    const std::string held = Write("held.txt", "v1");
    Run();
    Store(1);
    Write("held.txt", "v2", kJan2020 + 60);
    Write("new.txt", "x");

    testsupport::FileHolder holder(held, true);
    ASSERT_TRUE(holder.Ready());
    const bool result = Run();
    holder.Release();

    EXPECT_FALSE(result);
    EXPECT_EQ(lastRun,
              (std::map<std::string, EntryState>{{"held.txt", EntryState::Unchanged}, {"new.txt", EntryState::New}}));
    EXPECT_EQ(ArchiveOf("", "held.txt"), 1);
    EXPECT_EQ(catalogue.FindEntry("", "held.txt")->Time.Seconds(), kJan2020);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("held.txt"), std::string::npos);

    // Once it is free, the change is taken.
    EXPECT_TRUE(Run());
    EXPECT_EQ(lastRun.at("held.txt"), EntryState::New);
}

TEST_F(ScanTest, AFileThatCannotBeReadKeepsItsCatalogueEntryAndArchive) {
    if (access("/proc/self/mem", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/mem to fail a read";
    Item().IncludeList.Add(Type("*.*", projects::DetectChanges::kByContent | projects::DetectChanges::kOpenFiles));
    Write("data/ok.txt", "x");
    dir.WriteFile("data/broken", "stand-in");
    Run("data/");
    Store(4);
    ASSERT_EQ(ArchiveOf("data/", "broken"), 4);

    // Now it lies where every read fails: reading address 0 of this process's memory.
    ASSERT_EQ(unlink((dir / "data/broken").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/mem", (dir / "data/broken").c_str()), 0);
    EXPECT_FALSE(Run("data/"));
    EXPECT_EQ(ArchiveOf("data/", "broken"), 4);
    EXPECT_EQ(ArchiveOf("data/", "ok.txt"), 4);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("broken"), std::string::npos);

    // A new file that cannot be read is simply not taken.
    ASSERT_EQ(symlink("/proc/self/mem", (dir / "data/new-broken").c_str()), 0);
    EXPECT_FALSE(Run("data/"));
    EXPECT_EQ(ArchiveOf("data/", "new-broken"), -1);
    EXPECT_EQ(ArchiveOf("data/", "broken"), 4);
}

TEST_F(ScanTest, AnUnreadableFileWithoutRootRights) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions say";
    Item().IncludeList.Add(Type("*.*", projects::DetectChanges::kByContent | projects::DetectChanges::kOpenFiles));
    const std::string path = Write("secret.txt", "x");
    Run();
    Store(2);
    chmod(path.c_str(), 0);
    EXPECT_FALSE(Run());
    EXPECT_EQ(ArchiveOf("", "secret.txt"), 2);
}

TEST_F(ScanTest, ComputeCrcReadsToTheEndAndStopsOnErrorsAndCancellation) {
    std::string content(10000, 'q');
    const std::string path = Write("big.bin", content);
    CBkFileListFolder folder;
    CBkFileEntry entry;
    ASSERT_TRUE(folder.ComputeCrc(entry, path));
    EXPECT_EQ(entry.Crc, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()), 10000)));
    ASSERT_TRUE(folder.ComputeCrc(entry, Write("empty", "")));
    EXPECT_EQ(entry.Crc, 0u);
    EXPECT_FALSE(folder.ComputeCrc(entry, dir / "missing"));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_FALSE(folder.ComputeCrc(entry, dir / "fifo"));
    if (access("/proc/self/mem", R_OK) == 0) {
        EXPECT_FALSE(folder.ComputeCrc(entry, "/proc/self/mem"));
    }

    RecordingSink sink(2);
    folder.SetProgress(&sink);
    entry.Crc = 5;
    EXPECT_FALSE(folder.ComputeCrc(entry, path));
    EXPECT_EQ(entry.Crc, 0u);
    EXPECT_EQ(sink.questions, 2);
}

TEST_F(ScanTest, ScanAndUpdateStopWhenCancelled) {
    Item().IncludeList.Add(Type("*.*", projects::DetectChanges::kByDate | projects::DetectChanges::kOpenFiles));
    for (const char* name : {"a", "b", "c"})
        Write(name, "x");
    CBkFileListFolder folder(nullptr, root.GetRootPath(), 1);
    RecordingSink stopAtSecond(2);
    folder.SetProgress(&stopAtSecond);
    EXPECT_FALSE(folder.ScanFolder(&Item(), TimeMode::Utc));
    EXPECT_EQ(folder.GetEntryCount(), 1u);

    RecordingSink never;
    folder.SetProgress(&never);
    folder.Clear();
    ASSERT_TRUE(folder.ScanFolder(&Item(), TimeMode::Utc));
    const int scanQuestions = never.questions;
    // Questions of the update: three in the classification, then the second of the comparison stops it.
    RecordingSink stopInComparison(scanQuestions + 5);
    folder.SetProgress(&stopInComparison);
    stopInComparison.questions = scanQuestions;
    EXPECT_FALSE(folder.Update(&Item(), UpdateMode::All, &catalogue));
    EXPECT_EQ(folder.GetEntryCount(), 3u);  // nothing removed
}

}  // namespace
