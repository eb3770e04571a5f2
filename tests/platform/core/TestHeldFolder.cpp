#include "platform/core/HeldFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/core/File.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using platform::HeldFolder;

// What StandsAtPath answered: 1 it stands there, 0 it does not, -1 it could not tell.
int Stands(const HeldFolder& folder) {
    const platform::Result<bool> stands = folder.StandsAtPath();
    return stands ? (*stands ? 1 : 0) : -1;
}

// The folder moved away from its path, and what may be put at the name meanwhile: the folder held
// is told from all of them, and the files reached through it go on in it.
TEST(HeldFolder, MovedAwayItNoLongerStandsAtItsPathAndItsFilesGoWithIt) {
    struct Case {
        const char* name;
        void (*put)(const std::string& at, const std::string& elsewhere);
    };
    const Case cases[] = {
        {"Nothing", [](const std::string&, const std::string&) {}},
        {"AnotherFolder", [](const std::string& at, const std::string&) { fs::create_directory(at); }},
        {"LinkToAnotherFolder", [](const std::string& at, const std::string& elsewhere) { fs::create_directory_symlink(elsewhere, at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string home = dir / "home";
        fs::create_directory(dir / "elsewhere");
        platform::Result<HeldFolder> held = HeldFolder::OpenPrivate(home);
        ASSERT_TRUE(held) << held.GetError().Text();
        EXPECT_EQ(held->Path(), home);
        EXPECT_EQ(Stands(*held), 1);
        EXPECT_TRUE(held->CheckStandsAtPath());
        platform::File log;
        ASSERT_TRUE(log.OpenIn(held->Descriptor(), "a.log", held->PathOf("a.log"), platform::File::Access::ReadWrite,
                               platform::File::Create::IfMissing, 0600, platform::File::Target::OwnRegularFile));

        fs::rename(home, dir / "moved");
        c.put(home, dir / "elsewhere");
        EXPECT_EQ(Stands(*held), 0);
        const platform::Status stands = held->CheckStandsAtPath();
        EXPECT_FALSE(stands);
        EXPECT_TRUE(platform::IsUnsafePrivateFolder(stands.GetError()));
        EXPECT_EQ(stands.GetError().Path(), home);
        ASSERT_TRUE(platform::WriteFileAtomicIn(held->Descriptor(), held->PathOf("state"), "1"));
        ASSERT_TRUE(log.WriteAt(0, "línea"));
        fs::rename(dir / "moved/a.log", dir / "moved/old.log");
        ASSERT_TRUE(log.ReopenIfReplaced()) << "made again in the folder it was opened in";
        ASSERT_TRUE(log.WriteAt(0, "nueva"));
        EXPECT_EQ(testsupport::ReadWholeFile(dir / "moved/state"), "1");
        EXPECT_EQ(testsupport::ReadWholeFile(dir / "moved/a.log"), "nueva");
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
        if (std::string(c.name) == "AnotherFolder") {
            EXPECT_TRUE(fs::is_empty(home));
        }
    }
}

// A folder below a held one is opened through it, never through a link at its name.
TEST(HeldFolder, FoldersInItAreOpenedThroughItWithoutALinkAtTheirName) {
    testsupport::TempDir dir;
    platform::Result<HeldFolder> held = HeldFolder::OpenPrivate(dir / "home");
    ASSERT_TRUE(held);
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "home/Linked");
    const platform::Result<HeldFolder> linked = held->OpenIn("Linked");
    ASSERT_FALSE(linked);
    EXPECT_TRUE(linked.GetError().SystemCode() == ELOOP || linked.GetError().SystemCode() == ENOTDIR)
        << linked.GetError().Text();
    const platform::Result<HeldFolder> privateLinked = held->OpenPrivateIn("Linked");
    ASSERT_FALSE(privateLinked);
    EXPECT_EQ(privateLinked.GetError().ReasonCode(), platform::ErrorReason::LinkAtPrivateFolder);
    EXPECT_FALSE(held->OpenIn("..")) << "a plain name only";

    fs::rename(dir / "home", dir / "moved");
    const platform::Result<HeldFolder> projects = held->OpenPrivateIn("Projects");
    ASSERT_TRUE(projects) << projects.GetError().Text();
    EXPECT_EQ(projects->Path(), dir / "home/Projects");
    EXPECT_TRUE(fs::is_directory(dir / "moved/Projects")) << "made in the folder held, not at its path";
    struct stat st {};
    ASSERT_EQ(stat((dir / "moved/Projects").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(held->OpenIn("Projects"));
}

// Entries made, renamed and removed through a held folder moved away, with a link to another folder
// put at its path: every change is made in the folder held, and the link's folder is left alone. A
// tree removed through it has a link inside removed alone.
TEST(HeldFolder, EntriesChangedThroughItChangeWhereItWent) {
    testsupport::TempDir dir;
    platform::Result<HeldFolder> held = HeldFolder::OpenPrivate(dir / "home");
    ASSERT_TRUE(held);
    dir.WriteFile("elsewhere/a", "hers");
    fs::create_directory(dir / "elsewhere/Nuevo");
    dir.WriteFile("home/a", "a");
    dir.WriteFile("home/b", "b");
    dir.WriteFile("home/Tree/sub/file", "f");
    fs::create_directory_symlink(dir / "elsewhere", dir / "home/Tree/link");
    fs::rename(dir / "home", dir / "moved");
    fs::create_directory_symlink(dir / "elsewhere", dir / "home");

    ASSERT_TRUE(held->MakeFolder("Nuevo"));
    EXPECT_EQ(held->MakeFolder("Nuevo").GetError().SystemCode(), EEXIST);
    EXPECT_EQ(held->Rename("a", "b", HeldFolder::Replace::No).GetError().SystemCode(), EEXIST);
    ASSERT_TRUE(held->Rename("a", "c", HeldFolder::Replace::No));
    ASSERT_TRUE(held->Rename("c", "b", HeldFolder::Replace::Yes));
    ASSERT_TRUE(held->RemoveFolder("Nuevo"));
    ASSERT_TRUE(held->RemoveTree("Tree"));
    EXPECT_TRUE(held->Sync());
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "moved/b"), "a");
    ASSERT_TRUE(held->Remove("b"));
    EXPECT_TRUE(fs::is_empty(dir / "moved"));
    EXPECT_FALSE(held->Remove("../elsewhere/a")) << "a plain name only";
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "elsewhere/a"), "hers");
    EXPECT_TRUE(fs::is_directory(dir / "elsewhere/Nuevo"));
}

}  // namespace
