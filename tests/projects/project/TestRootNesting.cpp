// The rule of a project's roots: no folder is read by two roots, compared as the file system has
// the folders (links, bind mounts, overlays), and said when the mount table cannot be read.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/SystemTree.h"
#include "projects/project/RootNesting.h"
#include "tests/support/BindMount.h"
#include "tests/support/FuseMount.h"
#include "tests/support/TempDir.h"

namespace {

// Two roots beside a mount made for the case: `from` bound at `at` (a bind mount), or `from` (the
// lower folder) and `at` (the upper one) shown as one at "merged" (an overlay); paths below the
// test's folder. `said` is empty where the roots are taken.
struct NestingCase {
    const char* name;
    const char* from;
    const char* at;
    projects::ProjectRoot checked;
    projects::ProjectRoot other;
    const char* said;
};

// Checks `checked` beside `other` (paths below `dir`): taken where `said` is empty, else refused
// with a message holding `said`.
void ExpectNesting(const std::string& dir, projects::ProjectRoot checked, projects::ProjectRoot other, const char* said) {
    for (projects::ProjectRoot* root : {&checked, &other}) {
        root->path = dir + "/" + root->path;
        for (projects::ReadFolder& entry : root->entries)
            entry.path = dir + "/" + entry.path;
    }
    const platform::Status status = projects::CheckRootFolder(checked, {other});
    if (*said == 0) {
        EXPECT_TRUE(status) << status.GetError().Text();
        return;
    }
    ASSERT_FALSE(status);
    EXPECT_NE(status.GetError().Text().find(said), std::string::npos) << status.GetError().Text();
}

TEST(RootNestingTest, RootFoldersMustBeFullAndApartFromTheOtherRoots) {
    const std::vector<projects::ProjectRoot> roots = {{"/home/ana/data/", true}, {"/srv/share/", true},
                                                     {"/home/ana/.local/share/", false}};
    struct Case {
        const char* path;
        bool passes;
        const char* said;
    } cases[] = {
        {"/home/ana/.local/share/applications/", true, ""},  // below a root that takes no sub-folders
        {"/home/ana/Documentos/", true, ""},
        {"/home/ana/database/", true, ""},  // a name that only starts like a root
        {"~/Documents/", false, "ruta completa"},
        {"Documentos/", false, "ruta completa"},
        {"/home/ana/../ana/x/", false, "\"..\""},
        {"/home/ana/data/sub/", false, "dentro de la carpeta raíz \"/home/ana/data/\""},
        {"/srv/", false, "contiene la carpeta raíz \"/srv/share/\""},
        {"/home/", false, "contiene la carpeta raíz \"/home/ana/data/\""},
        {"/srv/share", false, "ya es una carpeta raíz"},
        {"", false, "no se ha indicado"},
    };
    for (const Case& c : cases) {
        const platform::Status checked = projects::CheckRootFolder({c.path, true}, roots);
        EXPECT_EQ(checked.Ok(), c.passes) << c.path << ": " << checked.GetError().Text();
        if (!c.passes) {
            EXPECT_NE(checked.GetError().Text().find(c.said), std::string::npos) << checked.GetError().Text();
        }
    }
}

// Two roots are compared as the file system has their folders, not by their text: every other
// spelling of a path and every link or bind mount that reaches a folder is that folder. A folder
// that does not exist (yet) is compared by its names below the nearest folder that does.
TEST(RootNestingTest, RootsNestAsTheFileSystemSeesThem) {
    testsupport::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "data2/docs");
    fs::create_directories(dir / "other");
    fs::create_directory_symlink(dir / "data2/docs", dir / "into");     // into another root
    fs::create_directory_symlink(dir / "data2", dir / "same");          // to the root itself
    fs::create_directory_symlink(dir / "other", dir / "apart");         // to a folder of its own
    fs::create_directory_symlink(dir.Path(), dir / "around");            // to a folder holding the root
    struct Case {
        const char* name;
        std::string other;  // the other root, with its sub-folders
        std::string path;   // the root checked, with its sub-folders
        const char* said;   // empty: taken
    };
    const std::string data2 = dir / "data2";
    const Case cases[] = {
        {"double slash", data2, dir.Path() + "//data2/docs", "está dentro de"},
        {"double slash inside", data2, dir / "data2//docs", "está dentro de"},
        {"trailing slash", data2, data2 + "/", "ya es una carpeta raíz"},
        {"trailing slashes", data2, data2 + "//", "ya es una carpeta raíz"},
        {"double slash, the same", data2, dir.Path() + "//data2", "ya es una carpeta raíz"},
        {"dot part", data2, dir / "data2/./docs", "\".\""},
        {"dot-dot part", data2, dir / "other/../data2/docs", "\"..\""},
        {"link into the root", data2, dir / "into", "está dentro de"},
        {"link to the root", data2, dir / "same", "es también la carpeta raíz"},
        {"folder below a link to the root", data2, dir / "same/docs", "está dentro de"},
        {"link holding the root", data2, dir / "around", "contiene"},
        {"root reached through a link on the way", data2, dir / "around/data2/docs", "está dentro de"},
        {"the other root is the link", dir / "into", data2, "contiene"},
        {"link apart", data2, dir / "apart", ""},
        {"name that only starts like the root", data2, data2 + "x", ""},
        {"missing folder inside the root", data2, dir / "data2/new/deep", "está dentro de"},
        {"missing folder below a link to the root", data2, dir / "same/new", "está dentro de"},
        {"missing folder apart", data2, dir / "gone/x", ""},
        {"both missing, one inside", dir / "gone/a", dir / "gone//a/b", "está dentro de"},
        {"both missing, apart", dir / "gone/a", dir / "gone/ab", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Status checked = projects::CheckRootFolder({c.path, true}, {{c.other, true}});
        if (*c.said == 0) {
            EXPECT_TRUE(checked) << checked.GetError().Text();
            continue;
        }
        ASSERT_FALSE(checked);
        EXPECT_NE(checked.GetError().Text().find(c.said), std::string::npos) << checked.GetError().Text();
    }
}

// A folder mounted at a second place (a bind mount) is the same folder there: a root bound beside
// the root that holds it, a root mounted inside another, a bind of a folder entry, each nests as
// the folder it shows; a root without its sub-folders or a folder apart does not.
TEST(RootNestingTest, RootsNestThroughBindMounts) {
    namespace fs = std::filesystem;
    const NestingCase cases[] = {
        {"the root bound elsewhere", "data2", "bound", {"bound"}, {"data2"}, "es también la carpeta raíz"},
        {"below the root bound elsewhere", "data2", "bound", {"bound/docs"}, {"data2"}, "está dentro de"},
        {"holding the root bound elsewhere", "data2", "bound", {"data2/docs"}, {"bound"}, "está dentro de"},
        {"sub-folder bound beside its root", "data2/docs", "bound", {"bound"}, {"data2"}, "está dentro de"},
        {"the root holding one bound beside", "data2/docs", "bound", {"data2"}, {"bound"}, "contiene"},
        {"root mounted inside another", "other", "data2/mnt", {"other"}, {"data2"}, "está dentro de"},
        {"below a root mounted inside another", "other", "data2/mnt", {"other/deep"}, {"data2"}, "está dentro de"},
        {"bind of an entry", "data2/docs", "bound", {"bound"}, {"data2", false, {{"data2/docs", true}}},
         "es también la subcarpeta"},
        {"bind below an entry", "data2/docs", "bound", {"bound/deep"}, {"data2", false, {{"data2/docs", true}}},
         "está dentro de la subcarpeta"},
        {"entry bound inside another root", "data2/docs", "other/mnt", {"data2", false, {{"data2/docs", true}}},
         {"other"}, "La subcarpeta"},
        {"root without its sub-folders", "data2/docs", "bound", {"bound"}, {"data2", false}, ""},
        {"folders apart", "other", "bound", {"bound"}, {"data2"}, ""},
    };
    for (const NestingCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        for (const char* folder : {"data2/docs/deep", "data2/mnt", "other/deep", "other/mnt", "bound"})
            fs::create_directories(dir / folder);
        const testsupport::BindMount bound(dir / c.from, dir / c.at);
        if (!bound.Skip().empty())
            GTEST_SKIP() << bound.Skip();
        ExpectNesting(dir.Path(), c.checked, c.other, c.said);
    }
}

// A folder mirrored at a second place through FUSE (bindfs: the mount table names the folder it
// shows as its source) is that folder there as a bind mount of it is: a mirror of a root beside
// it, a root mirrored inside another, a mirror of a sub-folder beside its root; and a run of the
// root that holds a mirror of another root leaves the mirror out.
TEST(RootNestingTest, RootsNestThroughFuseMirrors) {
    namespace fs = std::filesystem;
    const NestingCase cases[] = {
        {"the root mirrored elsewhere", "data2", "bound", {"bound"}, {"data2"}, "es también la carpeta raíz"},
        {"root mirrored inside another", "other", "data2/mnt", {"other"}, {"data2"}, "está dentro de"},
        {"sub-folder mirrored beside its root", "data2/docs", "bound", {"bound"}, {"data2"}, "está dentro de"},
    };
    for (const NestingCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        for (const char* folder : {"data2/docs/deep", "data2/mnt", "other/deep", "bound"})
            fs::create_directories(dir / folder);
        const testsupport::FuseMount mirror(dir / c.from, dir / c.at);
        if (!mirror.Skip().empty())
            GTEST_SKIP() << mirror.Skip();
        ExpectNesting(dir.Path(), c.checked, c.other, c.said);
        if (std::string(c.at) != "data2/mnt")
            continue;
        const platform::Result<std::vector<std::string>> below =
            projects::MountsReadElsewhere({dir / "data2"}, {{dir / "other"}}, platform::ReadMounts());
        ASSERT_TRUE(below) << below.GetError().Text();
        EXPECT_EQ(*below, std::vector<std::string>{"mnt/"}) << "the mirror of the other root is read twice";
    }
}

// A folder of a root shown a second time inside that root, by a bind mount or a FUSE mirror
// (bindfs), is read once: a run of the root leaves the second place out.
TEST(RootNestingTest, ARunLeavesOutASecondPlaceOfItsOwnFolder) {
    namespace fs = std::filesystem;
    for (const bool fuse : {false, true}) {
        SCOPED_TRACE(fuse ? "FUSE mirror" : "bind mount");
        testsupport::TempDir dir;
        fs::create_directories(dir / "data2/docs/deep");
        fs::create_directories(dir / "data2/mnt");
        std::optional<testsupport::FuseMount> mirror;
        std::optional<testsupport::BindMount> bound;
        if (fuse)
            mirror.emplace(dir / "data2/docs", dir / "data2/mnt");
        else
            bound.emplace(dir / "data2/docs", dir / "data2/mnt");
        const std::string skip = fuse ? mirror->Skip() : bound->Skip();
        if (!skip.empty())
            GTEST_SKIP() << skip;
        const platform::Result<std::vector<std::string>> below =
            projects::MountsReadElsewhere({dir / "data2"}, {}, platform::ReadMounts());
        ASSERT_TRUE(below) << below.GetError().Text();
        EXPECT_EQ(*below, std::vector<std::string>{"mnt/"}) << "docs/ read twice";
    }
}

// A FUSE mirror shows the folder it was mounted on wherever that folder goes: the mount table keeps
// the path it was given (bindfs's source) as it was. Once that folder moved out of the root and
// another took its path, the mirror inside the root shows the moved folder, whose files no other
// place of the root holds: a run reads them there, not leaving the mirror out as a second place of
// the new folder at the old path.
TEST(RootNestingTest, AMirrorOfAFolderMovedAwayShowsTheMovedFolder) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    fs::create_directories(dir / "data2/docs/deep");
    fs::create_directories(dir / "data2/mnt");
    const testsupport::FuseMount mirror(dir / "data2/docs", dir / "data2/mnt");
    if (!mirror.Skip().empty())
        GTEST_SKIP() << mirror.Skip();
    fs::rename(dir / "data2/docs", dir / "moved");
    fs::create_directories(dir / "data2/docs");  // a new folder at the old path, empty
    ASSERT_TRUE(fs::exists(dir / "data2/mnt/deep")) << "the mirror shows the moved folder";
    const platform::Result<std::vector<std::string>> below =
        projects::MountsReadElsewhere({dir / "data2"}, {}, platform::ReadMounts());
    ASSERT_TRUE(below) << below.GetError().Text();
    EXPECT_EQ(*below, std::vector<std::string>{}) << "the moved folder's files, shown at mnt/, are never read";
}

// A folder shown through an overlay is the same folder as its lower and its upper folder: an
// overlay of a sub-folder added beside its root, an overlay whose upper folder lies in another root,
// a root that holds an overlay's lower folder, each nests as the folders it shows; an overlay of a
// folder apart, or beside a root without its sub-folders, does not.
TEST(RootNestingTest, RootsNestThroughOverlayMounts) {
    namespace fs = std::filesystem;
    const NestingCase cases[] = {
        {"overlay of a sub-folder beside its root", "data/docs", "up", {"merged"}, {"data"}, "está dentro de"},
        {"below such an overlay", "data/docs", "up", {"merged/deep"}, {"data"}, "está dentro de"},
        {"upper folder inside another root", "other", "data/up", {"merged"}, {"data"}, "está dentro de"},
        {"root holding an overlay's lower folder", "data/docs", "up", {"data"}, {"merged"}, "contiene"},
        {"overlay of a root beside it", "data", "up", {"merged"}, {"data"}, "es también la carpeta raíz"},
        {"overlay of a folder apart", "other", "up", {"merged"}, {"data"}, ""},
        {"root without its sub-folders", "data/docs", "up", {"merged"}, {"data", false}, ""},
    };
    for (const NestingCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        for (const char* folder : {"data/docs/deep", "data/up", "other", "up", "work", "merged"})
            fs::create_directories(dir / folder);
        const testsupport::OverlayMount overlay(dir / c.from, dir / c.at, dir / "work", dir / "merged");
        if (!overlay.Skip().empty())
            GTEST_SKIP() << overlay.Skip();
        ExpectNesting(dir.Path(), c.checked, c.other, c.said);
    }
}

// The text as the kernel writes a path in the mount table: blanks, line breaks, "\" and "," as octal
// escapes.
std::string EscapedForTable(const std::string& path) {
    std::string escaped;
    for (const char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\' || c == ',') {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
            escaped += octal;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A folder shown through an overlay nests as its layers however the mount table names them (the
// table's text as the kernel writes it, for folders that are not mounted): a lower folder whose name
// holds a comma (mounted as "a\,b", written "\134\054"), one that is itself an overlay, one named
// through a link, and one named by a relative path, which shows a folder that cannot be known: that
// root is refused beside any other. The relative layers of an overlay at "/" (a container's root
// file system, named where it was mounted) refuse nothing.
TEST(RootNestingTest, RootsNestThroughOverlaysTheTableSpellsHard) {
    namespace fs = std::filesystem;
    // "@" stands for the test's folder; the lines follow "/" (ext4).
    const std::string inner = "40 28 0:40 / @/inner rw - overlay overlay rw,lowerdir=@/data/docs,upperdir=@/up,workdir=@/work\n";
    const auto merged = [](const std::string& lower) {
        return "41 28 0:41 / @/merged rw - overlay overlay rw,lowerdir=" + lower + ",upperdir=@/up2,workdir=@/work2\n";
    };
    const std::string relative = merged("data/docs");
    const char* unknown = "ruta relativa";
    struct Case {
        const char* name;
        std::string table;
        projects::ProjectRoot checked;
        projects::ProjectRoot other;
        const char* said;
    } cases[] = {
        {"a comma in the lower folder's name", merged("@/a\\134\\054b/docs"), {"merged"}, {"a,b"}, "está dentro de"},
        {"a lower folder that is an overlay", inner + merged("@/inner"), {"merged"}, {"data"}, "está dentro de"},
        {"the root holding an overlay's overlay", inner + merged("@/other:@/inner"), {"data"}, {"merged"}, "contiene"},
        {"an overlay of an overlay apart", inner + merged("@/other"), {"merged"}, {"data"}, ""},
        {"a lower folder named through a link", merged("@/link"), {"merged"}, {"data"}, "está dentro de"},
        {"the root a link names as a lower folder", merged("@/link"), {"data/docs"}, {"merged"}, "es también"},
        {"a relative lower folder", relative, {"merged"}, {"other"}, unknown},
        {"beside a relative lower folder", relative, {"other"}, {"merged/deep"}, unknown},
        // An overlay mounted inside a root shows the folders of its layers there: a root that is
        // its lower or its upper folder is read again through the other root, as a root bind-mounted
        // inside another is.
        {"a root that is the lower folder of an overlay inside another root",
         "42 28 0:42 / @/data/mnt rw - overlay overlay rw,lowerdir=@/other,upperdir=@/up2,workdir=@/work2\n",
         {"other"}, {"data"}, "está dentro de"},
        {"a root that is the upper folder of an overlay inside another root",
         "42 28 0:42 / @/data/mnt rw - overlay overlay rw,lowerdir=@/inner,upperdir=@/other,workdir=@/work2\n",
         {"other"}, {"data"}, "está dentro de"},
        {"the root holding an overlay of another root",
         "42 28 0:42 / @/data/mnt rw - overlay overlay rw,lowerdir=@/other,upperdir=@/up2,workdir=@/work2\n",
         {"data"}, {"other"}, "contiene"},
        {"the root file system's relative layers",
         "30 1 0:30 / / rw - overlay overlay rw,lowerdir=l/A:l/B,upperdir=/var/d/diff,workdir=/var/d/work\n",
         {"data/docs"}, {"other"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        for (const char* folder : {"data/docs/deep", "data/mnt", "a,b/docs", "other", "up", "up2", "work", "work2",
                                   "inner", "merged/deep"})
            fs::create_directories(dir / folder);
        fs::create_directory_symlink(dir / "data/docs", dir / "link");
        std::string table = "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n" + c.table;
        for (size_t at = table.find('@'); at != std::string::npos; at = table.find('@', at))
            table.replace(at, 1, EscapedForTable(dir.Path()));
        dir.WriteFile("tree/proc/self/mountinfo", table);
        const platform::ScopedSystemTree tree(platform::SystemTree(dir / "tree"));
        ExpectNesting(dir.Path(), c.checked, c.other, c.said);
    }
}

TEST(RootNestingTest, ARootWithoutItsSubFoldersMayHoldAnother) {
    EXPECT_TRUE(projects::CheckRootFolder({"/home/ana/", false}, {{"/home/ana/data/", true}}));
    EXPECT_FALSE(projects::CheckRootFolder({"/home/ana/", true}, {{"/home/ana/data/", false}}));
}

// Where the mount table cannot be read, the rule cannot tell where folders lie: a root beside
// others is refused saying so, a root alone is taken, and a run's walk gets the table's reason
// instead of no mounts to leave out.
TEST(RootNestingTest, WithoutTheMountTableTheRuleSaysSo) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "other");
    const projects::ProjectRoot data{dir / "data"};
    const std::vector<projects::ProjectRoot> others{{dir / "other"}};
    const platform::ScopedSystemTree tree(platform::SystemTree(dir / "tree"));  // no mountinfo there

    const platform::Status beside = projects::CheckRootFolder(data, others);
    ASSERT_FALSE(beside);
    EXPECT_NE(beside.GetError().Text().find("no se pudo leer la tabla de montajes"), std::string::npos)
        << beside.GetError().Text();
    EXPECT_TRUE(projects::CheckRootFolder(data, {}));

    const platform::Result<std::vector<std::string>> below =
        projects::MountsReadElsewhere(data, others, platform::ReadMounts());
    ASSERT_FALSE(below);
    EXPECT_EQ(below.GetError().SystemCode(), ENOENT) << below.GetError().Text();
}

}  // namespace
