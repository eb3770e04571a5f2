/*
 * Exercises the in-memory list of a catalogue folder: lookups, merges of a run's entries, purges,
 * archive numbers and the history of names the folder has in the archives. A typical test fills a
 * list, merges a second one into it and compares the result as text, order included. Lookups go
 * through an index that is built on demand, so many tests look something up first, change the list
 * and look again. Merging before purging is the order the keep mode needs: the merge marks what
 * was seen, and the purge drops the rest.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "tests/projects/catalogue/CatalogueTestSupport.h"

namespace {

using cataloguetest::MakeEntry;
using cataloguetest::RecordingSink;
using projects::EntryState;

// Gives one line per entry in list order, as folder and name, state, archive and previous archive.
// "B/b1:3@0<2" is a changed file that no archive holds yet and whose earlier version is in archive
// 2. The state is printed as its number: 0 not selected, 1 unchanged, 2 new, 3 changed.
std::vector<std::string> Listing(const CBkFileListFolder& folder) {
    std::vector<std::string> names;
    for (const CBkFileEntry& entry : folder.GetEntries())
        names.push_back(entry.Folder + entry.FileName + ":" + std::to_string(static_cast<int>(entry.State)) + "@" +
                        std::to_string(entry.ArchiveNumber) + "<" + std::to_string(entry.PrevArchiveNumber));
    return names;
}

// Goes through AddEntries, so the effect depends on the target. An empty list takes the entries
// over as they are, repeated names included; a list with entries gets a real merge, which may
// change states and archive numbers.
void Fill(CBkFileListFolder& folder, std::initializer_list<CBkFileEntry> entries) {
    CBkFileListFolder scratch;
    scratch.ReplaceEntries(entries);
    folder.AddEntries(scratch);
}

// The hashes are part of the stored entry line, so these values must not drift: a changed hash
// would no longer agree with catalogues already written. Letter case does not count, as "abc" and
// "ABC" share a value.
TEST(CatalogueHash, GivesTheStoredValues) {
    EXPECT_EQ(CBkFileListFolder::HashText(""), 0u);
    EXPECT_EQ(CBkFileListFolder::HashText("abc"), 0x352441C2u);
    EXPECT_EQ(CBkFileListFolder::HashText("ABC"), 0x352441C2u);
    EXPECT_EQ(CBkFileListFolder::HashText("Letters/2006/"), 0x64024F04u);
    CBkFileEntry entry = MakeEntry("Letters/", ".profile");
    CBkFileListFolder::SetHashes(entry);
    EXPECT_EQ(entry.FolderHash, 0x5347AC64u);
    EXPECT_EQ(entry.NameHash, 0x95E5DA7Cu);
    // hashed after an entry of its folder, or of another one
    CBkFileEntry next = MakeEntry("Letters/", ".profile");
    // The second argument is the entry hashed before this one. Passing it must not change the
    // result, whether the folder is the same or not.
    CBkFileListFolder::SetHashes(next, &entry);
    EXPECT_EQ(next.FolderHash, 0x5347AC64u);
    EXPECT_EQ(next.NameHash, 0x95E5DA7Cu);
    CBkFileEntry other = MakeEntry("Letters/2006/", "x");
    // "Letters/" is the beginning of "Letters/2006/", so a folder hash taken over after comparing
    // only the common part would give 0x5347AC64 here.
    CBkFileListFolder::SetHashes(other, &entry);
    EXPECT_EQ(other.FolderHash, 0x64024F04u);
}

TEST(CatalogueLookup, FindsExactNamesAndTheFirstEntryOfAFolder) {
    CBkFileListFolder folder;
    Fill(folder, {MakeEntry("A/", "x"), MakeEntry("A/", "y"), MakeEntry("B/", "x"), MakeEntry("", "x")});
    ASSERT_NE(folder.FindEntry("B/", "x"), nullptr);
    EXPECT_EQ(folder.FindEntry("B/", "x")->Folder, "B/");
    EXPECT_EQ(folder.FindEntry("", "x")->Folder, "");
    // An empty name asks for the first entry of the folder in list order, not for a file without a
    // name.
    EXPECT_EQ(folder.FindEntry("A/", "")->FileName, "x");
    // Linux names differ by case.
    EXPECT_EQ(folder.FindEntry("a/", "x"), nullptr);
    EXPECT_EQ(folder.FindEntry("A/", "X"), nullptr);
    EXPECT_EQ(folder.FindEntry("C/", ""), nullptr);
}

TEST(CatalogueLookup, ManyEntriesAndRepeatedNames) {
    CBkFileListFolder folder;
    CBkFileListFolder scratch;
    for (int i = 0; i < 3000; ++i) {
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        scratch.AppendEntry(
            MakeEntry("F" + std::to_string(i % 7) + "/", "n" + std::to_string(i), EntryState::Unchanged, 0, i));
#pragma GCC diagnostic pop
    }
    // A damaged or hand-made list may hold a file twice: the first one is found, as in a walk.
    scratch.AppendEntry(MakeEntry("F1/", "n1", EntryState::Unchanged, 0, -1));
    folder.AddEntries(scratch);
    // Size holds the loop number and so tells which entry was found. For i = 1 the list also has
    // the later F1/n1 of size -1, which must not be the one returned.
    for (int i = 0; i < 3000; ++i) {
        const auto pos = folder.FindEntry(std::string("F") + std::to_string(i % 7) + "/", std::string("n") + std::to_string(i));
        ASSERT_NE(pos, nullptr) << i;
        EXPECT_EQ(pos->Size, i);
    }
    EXPECT_EQ(folder.FindEntry("F2/", "n1"), nullptr);
    EXPECT_EQ(folder.FindEntry("F3/", "")->FileName, "n3");
}

// The index's slot count is no power of two and grows as files come: every size around its
// steps finds each file, and nothing else, whether the index is made for the whole list at once or
// grows a file at a time between lookups.
TEST(CatalogueLookup, EveryFileIsFoundAtEverySizeOfTheIndex) {
    // Formatted, not joined: GCC 12 misreads a short string joined to another (-Wrestrict) at -O3.
    char text[16];
    // The three helpers share one buffer, but each returns its own string, so two of them can be
    // used in one call. snprintf returns the length, and the longest text, "n3999", fits well
    // within 16 bytes.
    const auto fileName = [&text](int i) { return std::string(text, std::snprintf(text, sizeof text, "n%d", i)); };
    const auto otherName = [&text](int i) { return std::string(text, std::snprintf(text, sizeof text, "m%d", i)); };
    const auto folderOf = [&text](int i) { return std::string(text, std::snprintf(text, sizeof text, "F%d/", i % 5)); };
    for (const int count : {1, 10, 11, 12, 16, 17, 24, 25, 26, 100, 4000}) {
        SCOPED_TRACE(count);
        CBkFileListFolder whole;
        CBkFileListFolder oneByOne;
        for (int i = 0; i < count; ++i) {
            const CBkFileEntry entry = MakeEntry(folderOf(i), fileName(i), EntryState::Unchanged, 0, i);
            whole.AppendEntry(entry);
            oneByOne.AppendEntry(entry);
            // This lookup after every append makes the index of oneByOne keep up with a growing
            // list. The list called whole is not searched until it is complete, so its index is
            // made in one go.
            ASSERT_NE(oneByOne.FindEntry(entry.Folder, entry.FileName), nullptr) << i;
            ASSERT_EQ(oneByOne.FindEntry(entry.Folder, otherName(i)), nullptr) << i;
        }
        for (CBkFileListFolder* folder : {&whole, &oneByOne}) {
            for (int i = 0; i < count; ++i) {
                const CBkFileEntry* entry = folder->FindEntry(folderOf(i), fileName(i));
                ASSERT_NE(entry, nullptr) << i;
                EXPECT_EQ(entry->Size, i);
                // The folder number runs modulo 5, so i + 1 names a different folder: n4 is in F4/
                // and is asked for in F0/. A match on the file name alone would fail here.
                EXPECT_EQ(folder->FindEntry(folderOf(i + 1), fileName(i)), nullptr);
            }
        }
    }
}

TEST(CatalogueLookup, LookupsFollowEveryChangeToTheList) {
    CBkFileListFolder folder;
    Fill(folder, {MakeEntry("A/", "a"), MakeEntry("A/", "b"), MakeEntry("A/", "c")});
    ASSERT_NE(folder.FindEntry("A/", "b"), nullptr);  // builds the index
    // One entry out, another in: the same first entry and the same count as the index saw, so only
    // the changes themselves can tell it that it is stale.
    folder.FindEntry("A/", "b")->State = EntryState::Delete;
    // The state was set through the pointer that FindEntry returned, which refers to the entry in
    // the list itself, so the purge sees it. After the purge and the append, pointers from earlier
    // lookups must not be used; the test searches again each time.
    EXPECT_TRUE(folder.PurgeDeleted());
    folder.AppendEntry(MakeEntry("A/", "d"));
    EXPECT_EQ(folder.FindEntry("A/", "b"), nullptr);
    ASSERT_NE(folder.FindEntry("A/", "d"), nullptr);
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"A/a:0@0<0", "A/c:0@0<0", "A/d:0@0<0"}));

    // Replacing drops the old entries altogether, so both kinds of lookup, by name and by folder,
    // must forget A/.
    folder.ReplaceEntries({MakeEntry("B/", "a")});
    EXPECT_EQ(folder.FindEntry("A/", "a"), nullptr);
    EXPECT_EQ(folder.FindEntry("A/", ""), nullptr);
    ASSERT_NE(folder.FindEntry("B/", ""), nullptr);
    EXPECT_EQ(folder.FindEntry("B/", "")->FileName, "a");
}

// The index let go between stages is made again by the next lookup, with the same answers: the
// first of repeated names, the first entry of a folder, and merges that keep a folder's files together.
TEST(CatalogueLookup, AnIndexLetGoIsMadeAgainByTheNextLookup) {
    CBkFileListFolder folder;
    folder.ReleaseIndex();  // before there is one
    Fill(folder, {MakeEntry("A/", "a", EntryState::Unchanged, 1), MakeEntry("B/", "b"),
                  MakeEntry("A/", "a", EntryState::Unchanged, 2)});
    ASSERT_NE(folder.FindEntry("A/", "a"), nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Released twice in a row: the second call finds no index and must do nothing.
        folder.ReleaseIndex();
        folder.ReleaseIndex();
        ASSERT_NE(folder.FindEntry("A/", "a"), nullptr);
        EXPECT_EQ(folder.FindEntry("A/", "a")->ArchiveNumber, 1);
        EXPECT_EQ(folder.FindEntry("B/", "")->FileName, "b");
        EXPECT_EQ(folder.FindEntry("B/", "a"), nullptr);
    }
    folder.ReleaseIndex();
    Fill(folder, {MakeEntry("B/", "c", EntryState::New, 0)});
    folder.ReleaseIndex();
    Fill(folder, {MakeEntry("A/", "a", EntryState::New, 0)});
    // The new A/a meets the first of the two catalogued ones, which becomes changed, with archive
    // 0 and previous archive 1. The second keeps archive 2 untouched. B/c is placed behind B/b,
    // although the index had been released before that merge.
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"A/a:3@0<1", "B/b:0@0<0", "B/c:2@0<0", "A/a:1@2<0"}));
}

TEST(CatalogueMerge, NewFilesJoinTheirFolderAndChangedFilesReplaceTheirVersion) {
    CBkFileListFolder catalogue;
    Fill(catalogue, {MakeEntry("A/", "a1", EntryState::Unchanged, 1), MakeEntry("A/", "a2", EntryState::Unchanged, 1),
                     MakeEntry("B/", "b1", EntryState::Unchanged, 2)});

    CBkFileListFolder run;
    // The scan lists b1 as new, since it only says the file must be stored. The merge finds the
    // catalogued b1, turns the state into changed and moves its archive 2 to the previous number.
    run.ReplaceEntries({MakeEntry("B/", "b1", EntryState::New), MakeEntry("A/", "a3", EntryState::New),
                        MakeEntry("C/", "c1", EntryState::New), MakeEntry("C/", "c2", EntryState::New)});
    catalogue.AddEntries(run);
    // a3 stands directly behind the first entry of A/, not behind a2. Files of a folder stay
    // together, but not in the order they came.
    EXPECT_EQ(Listing(catalogue),
              (std::vector<std::string>{"A/a1:1@1<0", "A/a3:2@0<0", "A/a2:1@1<0", "B/b1:3@0<2", "C/c1:2@0<0",
                                        "C/c2:2@0<0"}));
}

// A folder's listing, merged without a lookup of each file when its folder is new, gives the list
// and the lookups that AddEntries gives.
TEST(CatalogueMerge, AListedFolderMergesAsItsEntriesWould) {
    const std::vector<CBkFileEntry> catalogued{MakeEntry("A/", "a1", EntryState::Unchanged, 1),
                                               MakeEntry("A/", "a2", EntryState::Unchanged, 1),
                                               MakeEntry("B/", "b1", EntryState::Unchanged, 2)};
    // AddEntries serves as the reference for AddListedFolder. A listing here holds files of at
    // most one folder, and the cases differ in whether the target already knows that folder.
    struct Case {
        const char* name;
        bool empty;  // the catalogue holds nothing yet
        std::vector<CBkFileEntry> listing;
    };
    const std::vector<Case> cases{
        {"into an empty catalogue", true, {MakeEntry("C/", "c1", EntryState::New), MakeEntry("C/", "c2", EntryState::New)}},
        {"a new folder", false,
         {MakeEntry("C/", "c1", EntryState::New), MakeEntry("C/", "c2", EntryState::New),
          MakeEntry("C/", "c3", EntryState::New), MakeEntry("C/", "c4", EntryState::New)}},
        {"a new folder of one file", false, {MakeEntry("C/", "c1", EntryState::New)}},
        {"the root's own files", false, {MakeEntry("", "r1", EntryState::New), MakeEntry("", "r2", EntryState::New)}},
        {"a known folder", false, {MakeEntry("A/", "a2", EntryState::New), MakeEntry("A/", "a3", EntryState::New)}},
        {"an empty listing", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBkFileListFolder listing;
        listing.ReplaceEntries({c.listing.begin(), c.listing.end()});
        CBkFileListFolder expected, got;
        if (!c.empty) {
            expected.ReplaceEntries({catalogued.begin(), catalogued.end()});
            got.ReplaceEntries({catalogued.begin(), catalogued.end()});
        }
        // Both lists start from the same entries and get the same listing, so any difference comes
        // from the shorter route.
        expected.AddEntries(listing);
        got.AddListedFolder(listing);
        EXPECT_EQ(Listing(got), Listing(expected));
        for (const CBkFileEntry& entry : expected.GetEntries()) {
            ASSERT_NE(got.FindEntry(entry.Folder, entry.FileName), nullptr) << entry.Folder << entry.FileName;
            EXPECT_EQ(got.FindEntry(entry.Folder, entry.FileName)->State, entry.State);
            EXPECT_EQ(got.FindEntry(entry.Folder, "")->FileName, expected.FindEntry(entry.Folder, "")->FileName);
        }
        // later merges go on from the same list, and so do lookups after a second new folder
        CBkFileListFolder more;
        // C/ is known by now in some cases and new in others, while D/ is always new, so this
        // merge relies on the folder positions that the previous one left behind.
        more.ReplaceEntries({MakeEntry("C/", "c9", EntryState::New), MakeEntry("D/", "d1", EntryState::New)});
        expected.AddEntries(more);
        got.AddEntries(more);
        EXPECT_EQ(Listing(got), Listing(expected));
        CBkFileListFolder another;
        another.ReplaceEntries({MakeEntry("E/", "e1", EntryState::New), MakeEntry("E/", "e2", EntryState::New)});
        expected.AddEntries(another);
        // By this time got has answered lookups, so its index exists and has to take in the new
        // folder's entries too.
        got.AddListedFolder(another);
        EXPECT_EQ(Listing(got), Listing(expected));
        for (const CBkFileEntry& entry : expected.GetEntries()) {
            ASSERT_NE(got.FindEntry(entry.Folder, entry.FileName), nullptr) << entry.Folder << entry.FileName;
            EXPECT_EQ(got.FindEntry(entry.Folder, "")->FileName, expected.FindEntry(entry.Folder, "")->FileName);
        }
    }
}

TEST(CatalogueMerge, KeptUnchangedFilesAreMarkedSeenAndTheRestPurged) {
    CBkFileListFolder catalogue;
    Fill(catalogue,
         {MakeEntry("A/", "same", EntryState::Unchanged, 1), MakeEntry("A/", "gone", EntryState::Unchanged, 1),
          MakeEntry("A/", "changed", EntryState::Unchanged, 1)});
    // Marks the catalogued entries as not yet seen. Those the merge does not meet again stay that
    // way, and PurgeNotFound removes them.
    catalogue.MarkAll(projects::KeepUnchanged::Yes);
    CBkFileListFolder run;
    // Called while run is still empty, so it touches no entry. The states given in the next line
    // stay as the scan would have set them.
    run.MarkAll(projects::KeepUnchanged::Yes);
    run.ReplaceEntries({MakeEntry("A/", "same", EntryState::Unchanged), MakeEntry("A/", "changed", EntryState::New)});
    run.EditEntries().front().Size = 999;  // an unchanged entry of the scan never overwrites the catalogued one
    catalogue.AddEntries(run);
    EXPECT_EQ(catalogue.FindEntry("A/", "same")->Size, 1);
    EXPECT_TRUE(catalogue.PurgeNotFound());
    // "same" is back to unchanged in archive 1, with 1 as its previous number too. "changed" waits
    // for a new archive, and "gone" has left the list.
    EXPECT_EQ(Listing(catalogue), (std::vector<std::string>{"A/same:1@1<1", "A/changed:3@0<1"}));
    // The purges return whether they removed something, so a repeat with nothing left to remove
    // gives false.
    EXPECT_FALSE(catalogue.PurgeNotFound());
    EXPECT_FALSE(catalogue.PurgeDeleted());
}

TEST(CatalogueMerge, WithoutKeepingAnUnchangedEntryReplacesTheCatalogued) {
    CBkFileListFolder catalogue;
    Fill(catalogue, {MakeEntry("A/", "f", EntryState::Unchanged, 4), MakeEntry("A/", "g", EntryState::Unchanged, 4)});
    CBkFileListFolder run;
    run.ReplaceEntries({MakeEntry("A/", "f", EntryState::Unchanged)});
    catalogue.AddEntries(run);
    // f takes the run's archive number 0 and remembers 4 as the previous one, though its state is
    // still unchanged. g was not in the run and stays as it was, because nothing was marked or
    // purged.
    EXPECT_EQ(Listing(catalogue), (std::vector<std::string>{"A/f:1@0<4", "A/g:1@4<0"}));
}

TEST(CatalogueMerge, LookupsAfterPurgesNeverReachRemovedEntries) {
    CBkFileListFolder catalogue;
    Fill(catalogue,
         {MakeEntry("A/", "first", EntryState::Delete, 1), MakeEntry("A/", "second", EntryState::Unchanged, 1),
          MakeEntry("B/", "b", EntryState::NotSeen, 1)});
    // Warm the lookup index on the entries that go.
    ASSERT_NE(catalogue.FindEntry("A/", ""), nullptr);
    ASSERT_NE(catalogue.FindEntry("B/", "b"), nullptr);
    // The two purges look at different states: this one takes A/first, marked Delete, and the next
    // one takes B/b, marked NotSeen.
    EXPECT_TRUE(catalogue.PurgeDeleted());
    EXPECT_TRUE(catalogue.PurgeNotFound());
    EXPECT_EQ(catalogue.FindEntry("A/", "first"), nullptr);
    EXPECT_EQ(catalogue.FindEntry("B/", ""), nullptr);
    ASSERT_NE(catalogue.FindEntry("A/", ""), nullptr);
    EXPECT_EQ(catalogue.FindEntry("A/", "")->FileName, "second");
    // New files of both folders merge behind the entries that are left.
    CBkFileListFolder run;
    run.ReplaceEntries({MakeEntry("A/", "third", EntryState::New), MakeEntry("B/", "b2", EntryState::New)});
    catalogue.AddEntries(run);
    // b2 goes to the end because B/ has no entry left to join, while third finds "second" as the
    // first entry of its folder.
    EXPECT_EQ(Listing(catalogue), (std::vector<std::string>{"A/second:1@1<0", "A/third:2@0<0", "B/b2:2@0<0"}));
}

TEST(CatalogueMerge, StopsWhenCancelled) {
    CBkFileListFolder catalogue;
    RecordingSink sink(2);
    catalogue.SetProgress(&sink);
    Fill(catalogue, {MakeEntry("A/", "a")});  // copied into an empty folder: no question asked
    CBkFileListFolder run;
    run.ReplaceEntries({MakeEntry("A/", "b", EntryState::New), MakeEntry("A/", "c", EntryState::New),
                        MakeEntry("A/", "d", EntryState::New)});
    catalogue.AddEntries(run);
    // The merge asks once per entry. The first answer lets b in, the second stops before c, so a
    // and b are left and the merge is not undone.
    EXPECT_EQ(catalogue.GetEntryCount(), 2u);
    // The sink keeps answering stop, and the total comes back as 0 although the two entries have
    // one byte each. A caller must not take the figure of a cancelled count for a real one.
    EXPECT_EQ(catalogue.GetTotalSize(), 0);
    EXPECT_FALSE(catalogue.IsArchiveUsed(0));
}

TEST(CatalogueArchives, StampsOnlyUnstoredEntriesAndTellsWhichArchivesAreUsed) {
    CBkFileListFolder folder;
    Fill(folder, {MakeEntry("", "a", EntryState::Unchanged, 0, 10), MakeEntry("", "b", EntryState::Unchanged, 2, 20)});
    EXPECT_EQ(folder.GetTotalSize(), 30);
    EXPECT_FALSE(folder.IsArchiveUsed(3));
    // Archive number 0 means not stored yet. Only such entries get the number, so a moves to 3 and
    // b stays in 2.
    folder.StampArchiveNumber(3);
    EXPECT_TRUE(folder.IsArchiveUsed(3));
    EXPECT_TRUE(folder.IsArchiveUsed(2));
    EXPECT_EQ(folder.FindEntry("", "b")->ArchiveNumber, 2);
}

TEST(CatalogueArchives, TheTotalSizeOfADamagedListDoesNotOverflow) {
    // A catalogue taken out of an archive may claim any size.
    CBkFileListFolder folder;
    // INT64_MAX / 2 + 1 is 2^62, and two of them make 2^63, one more than an int64_t can hold. The
    // sum has to stop at the maximum, and the 5 that follows must not push it over.
    Fill(folder, {MakeEntry("", "a", EntryState::Unchanged, 1, INT64_MAX / 2 + 1),
                  MakeEntry("", "b", EntryState::Unchanged, 1, INT64_MAX / 2 + 1),
                  MakeEntry("", "c", EntryState::Unchanged, 1, 5)});
    EXPECT_EQ(folder.GetTotalSize(), INT64_MAX);
    CBkFileListFolder negative;
    // Adding -1 to INT64_MIN would overflow at the lower end. Negative sizes must not bring the
    // total below 0.
    Fill(negative,
         {MakeEntry("", "a", EntryState::Unchanged, 1, INT64_MIN), MakeEntry("", "b", EntryState::Unchanged, 1, -1)});
    EXPECT_EQ(negative.GetTotalSize(), 0);
}

TEST(CatalogueFolderNames, FollowTheHistory) {
    CBkFileListFolder folder(nullptr, "/home/ana/Docs/", 77);
    EXPECT_EQ(folder.GetArchiveFolderName(-1), "77");
    EXPECT_EQ(folder.GetArchiveFolderName(5), "77");
    // Each pair is a name and the first archive it applies to. Archive 5 gets "Docs", as 3 <= 5 <
    // 6; archive 2 comes before the history and gets the folder's id 77. With 0 or -1 the latest
    // name is given. The number after "/" is shown in brackets.
    folder.Names = {{"Docs", 3}, {"Docs/2", 6}};
    EXPECT_EQ(folder.GetArchiveFolderName(2), "77");
    EXPECT_EQ(folder.GetArchiveFolderName(3), "Docs");
    EXPECT_EQ(folder.GetArchiveFolderName(5), "Docs");
    EXPECT_EQ(folder.GetArchiveFolderName(6), "Docs (2)");
    EXPECT_EQ(folder.GetArchiveFolderName(9), "Docs (2)");
    EXPECT_EQ(folder.GetArchiveFolderName(0), "Docs (2)");
    EXPECT_EQ(folder.GetArchiveFolderName(-1), "Docs (2)");
}

TEST(CatalogueFolderNames, BaseNames) {
    struct Case {
        const char* path;
        const char* base;
    };
    // The base name is the last part of the path. The file system root has no such part and gets a
    // fixed name, and an empty path falls back to the id.
    const Case cases[] = {{"/home/ana/Docs/", "Docs"}, {"/", "Root_"}, {"", "42"}, {"/mnt/usb stick/", "usb stick"}};
    for (const Case& c : cases)
        EXPECT_EQ(CBkFileListFolder(nullptr, c.path, 42).GetBaseName(), c.base) << c.path;
}

TEST(CatalogueFolderNames, UniqueAmongTheRootFoldersOfACatalogue) {
    CBkProjectFileList catalogue;
    // With two archives in the catalogue the next one is number 3, which is what AssignUniqueName
    // uses when it is called without a number.
    catalogue.Archives = {"one.zip", "two.zip"};
    for (const char* path : {"/home/ana/Docs/", "/mnt/b/Docs/", ""})
        catalogue.Folders.push_back(std::make_unique<CBkFileListFolder>(&catalogue, path, 5));
    CBkFileListFolder& first = *catalogue.Folders[0];
    CBkFileListFolder& second = *catalogue.Folders[1];
    CBkFileListFolder& third = *catalogue.Folders[2];

    EXPECT_TRUE(first.AssignUniqueName());
    EXPECT_TRUE(second.AssignUniqueName());
    EXPECT_FALSE(third.AssignUniqueName());  // its base name is its id, which is its current name
    // The first folder to ask gets the plain name and the second one gets the number, so the order
    // of the calls decides.
    EXPECT_EQ(first.Names, (std::vector<CBkFolderName>{{"Docs", 3}}));
    EXPECT_EQ(second.Names, (std::vector<CBkFolderName>{{"Docs/2", 3}}));
    EXPECT_EQ(second.GetArchiveFolderName(-1), "Docs (2)");
    EXPECT_FALSE(first.AssignUniqueName());

    // A name with a number is tried again at every call, and drops the number once the base is free.
    EXPECT_TRUE(second.AssignUniqueName(4));
    EXPECT_EQ(second.Names.back(), (CBkFolderName{"Docs/2", 4}));
    first.Path = "/home/ana/Papers/";
    // The first folder must be renamed before the second asks: only its current name blocks
    // "Docs", not the one in its history.
    EXPECT_TRUE(first.AssignUniqueName(5));
    EXPECT_TRUE(second.AssignUniqueName(5));
    EXPECT_EQ(second.Names.back(), (CBkFolderName{"Docs", 5}));
    // The new name starts at archive 5. Archive 4 must still give the old name, or its files would
    // be looked for in the wrong folder.
    EXPECT_EQ(second.GetArchiveFolderName(4), "Docs (2)");
}

TEST(CatalogueFolderNames, AStandAloneFolderTakesItsBaseName) {
    CBkFileListFolder folder(nullptr, "/srv/Docs/", 9);
    // The failed call must leave the history empty, as the single entry expected at the end shows.
    EXPECT_FALSE(folder.AssignUniqueName());  // no catalogue to number the next archive
    EXPECT_TRUE(folder.AssignUniqueName(2));
    EXPECT_EQ(folder.Names, (std::vector<CBkFolderName>{{"Docs", 2}}));
}

}  // namespace
