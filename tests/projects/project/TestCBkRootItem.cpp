/*
 * Checks how a root keeps its folder entries in order, finds them by path, works out inherited
 * settings and survives storage in an INI file. Entries get into a root in two ways: AddFolder,
 * reached through AddEntry, places them by path, while Read keeps the order of the file. The
 * default entry, found under the empty path, stands outside that list and is the last resort of
 * parent lookups. Only the inheritance tests attach a CBkProject, because only they need settings
 * from above the root; the others pass null.
 */
#include "projects/project/CBkRootItem.h"

#include <gtest/gtest.h>

#include "common/CIniFile.h"
#include "platform/core/Time.h"
#include "projects/project/CBkProject.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;

namespace {

// The path is set before AddFolder because both the position in the list and the level are derived
// from it. The default flags 0x23 include bit 0x01, so an entry added without explicit flags takes
// its settings from above. The root owns the entry; the returned pointer is only for looking at it
// or changing it while it exists.
CBkFolderItem* AddEntry(CBkRootItem& root, const std::string& path, uint32_t flags = 0x23) {
    auto entry = std::make_unique<CBkFolderItem>(&root);
    entry->RelativePath = path;
    entry->uDetectChanges = flags;
    // Taken before the move, since entry can't be relied on to hold the pointer afterwards.
    CBkFolderItem* added = entry.get();
    root.AddFolder(std::move(entry));
    return added;
}

// Returns paths in list order, so one comparison checks both content and order. The default entry
// is not included.
std::vector<std::string> ListedPaths(const CBkRootItem& root) {
    std::vector<std::string> paths;
    for (int i = 0; i < root.GetFolderCount(); ++i)
        paths.push_back(root.GetFolder(i)->RelativePath);
    return paths;
}

}  // namespace

// The list stays grouped by the first level and ordered by path within a group, whatever the order
// of adding; a path without a closing first level goes before the first greater path.
TEST(CBkRootItem, AddFolderKeepsTheListGroupedByFirstLevel) {
    using Paths = std::vector<std::string>;
    // In the third case "A/B/C/" goes before "C/", "A/" before "A/B/C/", "B/X/" between the A
    // group and "C/", and "A/B/" between its parent and its child. The first two cases are the
    // same list with and without a leading slash.
    const struct {
        Paths added;
        Paths expected;
    } cases[] = {
        {{"/B/", "/A/", "/A/Z/", "/A/C/", "/C/"}, {"/A/", "/A/C/", "/A/Z/", "/B/", "/C/"}},
        {{"B/", "A/", "A/Z/", "A/C/", "C/"}, {"A/", "A/C/", "A/Z/", "B/", "C/"}},
        {{"C/", "A/B/C/", "A/", "B/X/", "A/B/"}, {"A/", "A/B/", "A/B/C/", "B/X/", "C/"}},
        // Only as many characters as the new first level has are compared: "Ab" goes between "A/" and "B/".
        {{"/A/", "/B/", "/Ab/"}, {"/A/", "/Ab/", "/B/"}},
        // Fewer than two "/" with a leading one: no first level, so every entry is in its group.
        {{"/B/", "/A/", "/AA"}, {"/A/", "/AA", "/B/"}},
        {{"/B/", "/A/", "/C"}, {"/A/", "/B/", "/C"}},
        // Exact comparison: upper case sorts before lower case.
        {{"b/", "B/", "a/"}, {"B/", "a/", "b/"}},
    };
    for (const auto& c : cases) {
        // A fresh root per case, because the result must depend only on this case's order of
        // adding.
        CBkRootItem root(nullptr);
        for (const auto& path : c.added)
            AddEntry(root, path);
        EXPECT_EQ(ListedPaths(root), c.expected) << ::testing::PrintToString(c.added);
    }
}

TEST(CBkRootItem, AddFolderSetsTheLevelFromThePath) {
    CBkRootItem root(nullptr);
    auto entry = std::make_unique<CBkFolderItem>(&root);
    entry->RelativePath = "A/B/C/";
    // A deliberately wrong level: AddFolder must replace it with the depth of "A/B/C/", which is
    // 3.
    entry->Level = 9;
    root.AddFolder(std::move(entry));
    EXPECT_EQ(root.GetFolder(0)->Level, 3);
}

// A parent is the nearest listed ancestor whose stored Level also fits its depth, and the default
// entry when there is none.
TEST(CBkRootItem, FindsEntriesAndParentsByExactPathAndStoredLevel) {
    CBkRootItem root(nullptr);
    CBkFolderItem* unnamed = AddEntry(root, "");
    CBkFolderItem* a = AddEntry(root, "A/");
    CBkFolderItem* ab = AddEntry(root, "A/B/");
    CBkFolderItem* stale = AddEntry(root, "X/Y/");
    // Set after adding, because AddFolder would overwrite it with 2.
    stale->Level = 1;  // does not match its depth: never found as a parent

    EXPECT_EQ(root.FindFolder(""), &root.GetDefaultFolder());  // even with an entry of empty path
    EXPECT_NE(root.FindFolder(""), unnamed);
    EXPECT_EQ(root.FindFolder("A/B/"), ab);
    EXPECT_EQ(root.FindFolder("a/b/"), nullptr);
    EXPECT_EQ(root.FindFolder("A/C/"), nullptr);

    // "A/B/C/D/" skips the unlisted "A/B/C/" and reaches "A/B/". "A/B/C" has no closing slash but
    // gets the same parent. "a/B/C/" differs in case from "A/B/", so it falls through to the
    // default entry, as "X/Y/Z/" does because of the stale level.
    const struct {
        const char* path;
        CBkFolderItem* parent;
    } parents[] = {
        {"A/", &root.GetDefaultFolder()}, {"Q/", &root.GetDefaultFolder()}, {"A/B/", a},
        {"A/C/", a},                      {"A/B/C/D/", ab},                 {"A/B/C", ab},
        {"X/Y/Z/", &root.GetDefaultFolder()}, {"a/B/C/", &root.GetDefaultFolder()},
    };
    for (const auto& p : parents)
        EXPECT_EQ(root.FindParentFolder(p.path), p.parent) << p.path;
}

TEST(CBkRootItem, RemoveFolderHandsTheEntryBack) {
    CBkRootItem root(nullptr);
    CBkFolderItem* a = AddEntry(root, "A/");
    AddEntry(root, "B/");
    // Ownership passes to removed, which keeps the entry alive, so the pointer a can still be used
    // in the second call below.
    std::unique_ptr<CBkFolderItem> removed = root.RemoveFolder(a);
    ASSERT_EQ(removed.get(), a);
    EXPECT_EQ(ListedPaths(root), std::vector<std::string>{"B/"});
    EXPECT_EQ(root.RemoveFolder(a), nullptr);
    // The default entry is not in the list, so it can't be taken out of the root.
    EXPECT_EQ(root.RemoveFolder(&root.GetDefaultFolder()), nullptr);
}

// Effective settings: flags through the use-project-settings bit (0x01) from the nearest listed
// ancestor that has its own, else the project; compression from the nearest entry that sets one,
// else the project's, else normal (0x200).
TEST(CBkRootItem, InheritFromParentsTable) {
    // Flags and compression are settled separately. With project 0x222, "A/" 0x421 and "A/B/"
    // 0x0A, "A/B/" has bit 0x01 clear and keeps its own flags but sets no compression; "A/"
    // supplies 0x400 even though its other flags defer to the project, giving 0x40A. In the last
    // case "A/B/" settles both, so nothing of 0x30C is mixed in.
    const struct {
        const char* name;
        uint32_t project;
        std::vector<std::pair<std::string, uint32_t>> listed;  // "" is the default entry
        const char* path;
        uint32_t flags;
        // Whether the path itself has an entry; the empty path counts, through the default entry.
        // The output is filled in either way.
        bool listedResult;
    } cases[] = {
        {"own flags win", 0x222, {{"A/", 0x44A}}, "A/", 0x44A, true},
        {"flags from listed parent", 0x222, {{"A/", 0x30A}, {"A/B/", 0x27}}, "A/B/", 0x30A, true},
        {"flags from the project", 0x462, {{"A/B/", 0x27}}, "A/B/", 0x462, true},
        {"project without compression", 0x62, {{"A/B/", 0x27}}, "A/B/", 0x262, true},
        {"new root's default entry", 0x422, {}, "", 0x422, true},
        {"default entry, project without compression", 0x22, {}, "", 0x222, true},
        {"own flags, compression from ancestor", 0x222, {{"A/", 0x421}, {"A/B/", 0x0A}}, "A/B/", 0x40A, true},
        {"own flags, compression from project", 0x322, {{"A/B/", 0x0A}}, "A/B/", 0x30A, true},
        {"own flags, no compression anywhere", 0x22, {{"A/B/", 0x0A}}, "A/B/", 0x20A, true},
        {"own flags, compression from default", 0x322, {{"", 0x123}, {"A/B/", 0x0A}}, "A/B/", 0x10A, true},
        {"flags from default entry", 0x322, {{"", 0x4A}, {"A/B/", 0x01}}, "A/B/", 0x34A, true},
        {"unlisted folder takes its parent's", 0x222, {{"A/", 0x10A}}, "A/B/C/", 0x10A, false},
        {"unlisted, no listed parent", 0x262, {}, "Q/R/", 0x262, false},
        {"settled bits are not overwritten", 0x222, {{"A/", 0x30C}, {"A/B/", 0x10A}, {"A/B/C/", 0x01}},
         "A/B/C/", 0x10A, true},
    };
    for (const auto& c : cases) {
        // Only the flags held in memory matter here; the project is neither loaded nor saved. It
        // is declared before the root, so it outlives the root that points to it.
        CBkProject project("/nowhere/P");
        project.uDetectChanges = c.project;
        CBkRootItem root(&project);
        for (const auto& [path, flags] : c.listed) {
            // Adding an entry with an empty path would put it in the list and leave the default
            // entry unchanged, so the default entry is edited in place.
            if (path.empty())
                root.GetDefaultFolder().uDetectChanges = flags;
            else
                AddEntry(root, path, flags);
        }
        CBkFolderItem out(nullptr);
        EXPECT_EQ(root.InheritFromParents(c.path, out), c.listedResult) << c.name;
        EXPECT_EQ(out.uDetectChanges, c.flags) << c.name << std::hex << " got 0x" << out.uDetectChanges;
    }
}

TEST(CBkRootItem, InheritFromParentsCopiesTheGoverningEntry) {
    CBkProject project("/nowhere/P");
    CBkRootItem root(&project);
    // 0x20A has bit 0x01 clear and a compression set, so "A/" settles everything for the folders
    // below it.
    CBkFolderItem* a = AddEntry(root, "A/", 0x20A);
    a->iIncludeMethod = projects::IncludeMethod::FolderExcluded;
    a->bRecursive = false;
    (void)a->AddFileType(false, {"Word", "*.doc", "", 38});

    // A different owner from the source entry's, to show that the settings are copied while the
    // target keeps its own root.
    CBkRootItem other(nullptr);
    CBkFolderItem out(&other);
    EXPECT_FALSE(root.InheritFromParents("A/B/", out));
    EXPECT_EQ(out.GetOwner(), &other);
    EXPECT_EQ(out.RelativePath, "A/");  // the caller sets the folder's own path
    EXPECT_EQ(out.iIncludeMethod, projects::IncludeMethod::FolderExcluded);
    EXPECT_FALSE(out.bRecursive);
    EXPECT_EQ(out.IncludeList, a->IncludeList);
}

TEST(CBkRootItem, ReadWriteAndCopy) {
    TempDir dir;
    CIniFile ini(dir.WriteFile("p.cfg",
                               "[Folder_0]\r\nRootPath=/home/ana/Docs/\r\nID=1234\r\nuDetectChanges=35\r\nFoldersCount=2\r\n"
                               "[Folder_0_0]\r\nRelativePath=Z/\r\n[Folder_0_1]\r\nRelativePath=A/B/\r\nLevel=2\r\n"
                               "[Folder_1]\r\nID=9\r\n"),
                 true);
    CBkRootItem root(nullptr);
    ASSERT_TRUE(root.Read(ini, "Folder_0"));
    EXPECT_EQ(root.GetRootPath(), "/home/ana/Docs/");
    EXPECT_EQ(root.GetId(), 1234);
    EXPECT_EQ(root.GetDefaultFolder().uDetectChanges, 35u);
    // AddFolder would have put "A/B/" first; Read does not sort.
    EXPECT_EQ(ListedPaths(root), (std::vector<std::string>{"Z/", "A/B/"}));  // file order
    EXPECT_EQ(root.GetFolder(1)->Level, 2);
    EXPECT_EQ(root.GetFolder(0)->GetOwner(), &root);

    // The refusal must come before any field is replaced, or a failed read would leave a mix of
    // two roots.
    EXPECT_FALSE(root.Read(ini, "Folder_1"));  // no RootPath: not a root, nothing changed
    EXPECT_EQ(root.GetId(), 1234);
    EXPECT_EQ(root.GetFolderCount(), 2);

    CBkRootItem copy(nullptr);
    // Assignment must replace this entry, not add to it.
    AddEntry(copy, "old/");
    copy = root;
    EXPECT_EQ(copy.GetRootPath(), root.GetRootPath());
    EXPECT_EQ(copy.GetId(), 1234);
    EXPECT_EQ(ListedPaths(copy), ListedPaths(root));
    // The copied entries are new objects that point to their new root, so the edits below can't
    // reach the source.
    EXPECT_EQ(copy.GetFolder(0)->GetOwner(), &copy);
    EXPECT_NE(copy.GetFolder(0), root.GetFolder(0));
    copy.GetFolder(0)->RelativePath = "changed/";
    copy.GetDefaultFolder().uDetectChanges = 1;
    EXPECT_EQ(root.GetFolder(0)->RelativePath, "Z/");
    EXPECT_EQ(root.GetDefaultFolder().uDetectChanges, 35u);

    CIniFile out(dir / "out.cfg");
    // Write only fills the INI object; Save puts it on disk. The section name given becomes the
    // prefix of the entry sections, so what was read as Folder_0 is stored as Folder_3, Folder_3_0
    // and Folder_3_1. Keys absent from the input are written with their defaults, such as
    // uDetectChanges=38 for "Z/".
    EXPECT_TRUE(root.Write(out, "Folder_3"));
    ASSERT_TRUE(out.Save());
    EXPECT_EQ(dir.ReadFile("out.cfg"),
              "[Folder_3]\r\nRootPath=/home/ana/Docs/\r\nID=1234\r\nRelativePath=\r\nuDetectChanges=35\r\n"
              "bRecursive=1\r\niIncludeMethod=0\r\nLevel=1\r\nFileTypesList_Size=0\r\nExcFileTypesList_Size=0\r\n"
              "FoldersCount=2\r\n\r\n"
              "[Folder_3_0]\r\nRelativePath=Z/\r\nuDetectChanges=38\r\nbRecursive=1\r\niIncludeMethod=0\r\nLevel=1\r\n"
              "FileTypesList_Size=0\r\nExcFileTypesList_Size=0\r\n\r\n"
              "[Folder_3_1]\r\nRelativePath=A/B/\r\nuDetectChanges=38\r\nbRecursive=1\r\niIncludeMethod=0\r\nLevel=2\r\n"
              "FileTypesList_Size=0\r\nExcFileTypesList_Size=0\r\n\r\n");
}

TEST(CBkRootItem, AFolderCountBeyondTheStoredSectionsEndsTheList) {
    // Entries are saved one section each, without gaps: more counted than stored is damage, and
    // reading it as empty entries let a small file make every root take 65536 of them.
    TempDir dir;
    // Five entries are counted but only sections 0 and 1 exist, so the list must end after two.
    std::string file = "[Folder_0]\r\nRootPath=/a/\r\nFoldersCount=5\r\n[Folder_0_0]\r\nRelativePath=Z/\r\n"
                       "[Folder_0_1]\r\nRelativePath=Y/\r\n";
    for (int r = 1; r <= 300; ++r)
        file += "[Folder_" + std::to_string(r) + "]\r\nRootPath=/r/\r\nFoldersCount=2147483647\r\n";
    CIniFile ini(dir.WriteFile("p.cfg", file), true);
    CBkRootItem root(nullptr);
    ASSERT_TRUE(root.Read(ini, "Folder_0"));
    EXPECT_EQ(ListedPaths(root), (std::vector<std::string>{"Z/", "Y/"}));
    // The same root is reused, so the first pass also shows that Read drops the two earlier
    // entries. Each count is the largest 32-bit signed value, with no entry section behind it.
    for (int r = 1; r <= 300; ++r) {
        ASSERT_TRUE(root.Read(ini, "Folder_" + std::to_string(r)));
        EXPECT_EQ(root.GetFolderCount(), 0);
    }
}

TEST(CBkRootItem, RootPathThatWouldBreakAStoredLineIsRefused) {
    CBkRootItem root(nullptr);
    ASSERT_TRUE(root.SetRootPath("/home/ana/Docs/"));
    const platform::Status separator = root.SetRootPath("/home/ana/a;b/");
    EXPECT_FALSE(separator);
    EXPECT_EQ(separator.GetError().Text(), "La ruta de carpeta \"/home/ana/a;b/\" no debe contener \";\"");
    // A line break inside the path would split its line in the stored file.
    EXPECT_FALSE(root.SetRootPath("/home/ana/a\nb/"));
    // Both refusals leave the last accepted path in place.
    EXPECT_EQ(root.GetRootPath(), "/home/ana/Docs/");
}

TEST(CBkRootItem, NewRootIdSkipsTakenSeconds) {
    std::vector<std::unique_ptr<CBkRootItem>> roots;
    const auto now = static_cast<int32_t>(platform::Time::Now().Seconds());
    // Occupies the current second and the next two, so the first free id is now + 3.
    for (int32_t id : {now, now + 1, now + 2}) {
        roots.push_back(std::make_unique<CBkRootItem>(nullptr));
        roots.back()->ID = id;
    }
    const int32_t id = projects::NewRootId(roots);
    EXPECT_GE(id, now + 3);
    // The margin allows for the clock moving on between reading now and the call.
    EXPECT_LE(id, now + 10);
}

// A root is a folder whatever the template or the user typed: its files are found inside it.
TEST(CBkRootItem, RootPathAlwaysEndsWithASlash) {
    struct Case {
        const char* given;
        const char* kept;
    };
    // A slash is added only where one is missing. The empty path stays empty, since adding a slash
    // would turn it into the filesystem root.
    const Case cases[] = {
        {"/home/ana/Pictures", "/home/ana/Pictures/"},
        {"/home/ana/Pictures/", "/home/ana/Pictures/"},
        {"/", "/"},
        {"", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        CBkRootItem set(nullptr);
        ASSERT_TRUE(set.SetRootPath(c.given));
        EXPECT_EQ(set.GetRootPath(), c.kept) << c.given;

        // The rule must hold for stored paths as well as for SetRootPath. An empty RootPath key
        // still counts as a root, unlike a section without that key.
        CIniFile ini(dir.WriteFile("r.cfg", std::string("[Folder_0]\r\nRootPath=") + c.given + "\r\n"), true);
        CBkRootItem read(nullptr);
        ASSERT_TRUE(read.Read(ini, "Folder_0"));
        EXPECT_EQ(read.GetRootPath(), c.kept) << c.given;
    }
}
