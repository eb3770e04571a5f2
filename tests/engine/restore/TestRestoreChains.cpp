// Restores of whole chains that the engine wrote (a full run, an incremental run and two
// differential runs) in every target kind, plain and encrypted: each archive of the chain brings
// back exactly the tree as it was at its run, bytes, names and modification times.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/engine/restore/RestoreHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadTree;
using testsupport::RestoreHome;

enum class Cipher { None, Traditional, Aes256 };
enum class Target { BackupFolder, Folder };

struct ChainCase {
    const char* name;
    Target target;
    Cipher cipher;
    bool plainCatalogue = false;  // as archives were written before the catalogue took the encryption
};

const ChainCase kChains[] = {
    {"BackupFolderPlain", Target::BackupFolder, Cipher::None},
    {"BackupFolderAes", Target::BackupFolder, Cipher::Aes256},
    {"FolderTraditional", Target::Folder, Cipher::Traditional},
    {"FolderAes", Target::Folder, Cipher::Aes256},
    {"FolderAesPlainCatalogue", Target::Folder, Cipher::Aes256, true},
    {"FolderTraditionalPlainCatalogue", Target::Folder, Cipher::Traditional, true},
};

constexpr const char* kPassword = "s3cret pass";

class RestoreChainTest : public ::testing::TestWithParam<ChainCase> {
protected:
    void MakeChain() {
        const ChainCase c = GetParam();
        m.AddProject([&](CBkProject& project) {
            if (c.cipher != Cipher::None) {
                ASSERT_TRUE(project.SetPassword(kPassword));
                project.bStrongEncryption = c.cipher == Cipher::Aes256;
            }
            if (c.target == Target::Folder) {
                project.Target.iTargetType = projects::TargetType::OtherFolder;
                project.Target.sFolder = m.home.dir / "target/";
            }
        });
        m.targetFolder = c.target == Target::Folder ? m.home.dir / "target/" : m.home.config.BackupFolder + "Docs/";
        m.RunFourRunChain();
        if (c.plainCatalogue) {
            for (size_t k = 0; k < m.chain.size(); ++k)
                testsupport::StoreExtrasUnencrypted(m.chain[k], kPassword, m.home.dir / ("extras" + std::to_string(k)));
        }
    }
    void GivePassword(int times = 1) {
        if (GetParam().cipher == Cipher::None)
            return;
        for (int i = 0; i < times; ++i)
            m.user->passwords.push_back({platform::ui::PasswordChoice::Ok, kPassword});
    }

    RestoreHome m;
};

TEST_P(RestoreChainTest, EachArchiveBringsBackItsRunsTreeAndOnlyModifiedRewritesTheChanges) {
    MakeChain();
    ASSERT_EQ(m.chain.size(), 4u);
    for (size_t k = 0; k < m.chain.size(); ++k) {
        const std::string into = m.home.dir / ("restored" + std::to_string(k) + "/");
        GivePassword();
        const RestoreHome::Outcome outcome = m.Restore(m.chain[k], into);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << k << " " << outcome.failure;
        EXPECT_FALSE(outcome.errors) << k << ::testing::PrintToString(outcome.failed);
        EXPECT_EQ(ReadTree(into), m.trees[k]) << "archive " << k;
        EXPECT_EQ(outcome.counts.restored, static_cast<int64_t>(m.trees[k].size())) << k;
        EXPECT_TRUE(m.ProjectIsFree());
        // The password is asked once, before the catalogue when that is encrypted too.
        const int asked = static_cast<int>(std::count(outcome.asked.begin(), outcome.asked.end(), "password"));
        EXPECT_EQ(asked, GetParam().cipher == Cipher::None ? 0 : 1) << ::testing::PrintToString(outcome.asked);
    }
    // Nothing of the restores is left in the project's folders but what was there.
    EXPECT_FALSE(fs::exists(m.ProjectFolder() + "LastFilesList.~ls"));

    // Over the original root with only modified files: the changed and the missing file come back,
    // the others are not written again.
    m.Write("a.txt", "changed after the last run");
    m.Remove("sub/c.txt");
    GivePassword();
    const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), "", [](engine::RestoreRequest& request) {
        request.options.bOnlyModified = true;
    });
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_EQ(outcome.counts.restored, 2);
    EXPECT_EQ(outcome.counts.unchanged, static_cast<int64_t>(m.trees.back().size()) - 2);
    EXPECT_EQ(ReadTree(m.Root()), m.trees.back());
}

INSTANTIATE_TEST_SUITE_P(Targets, RestoreChainTest, ::testing::ValuesIn(kChains),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// The names a Linux user has, in a deep tree, through a chain (full and incremental): every one
// comes back as it was, with its mode. A backslash and a colon are characters of a name: "back\\slash"
// is not "back/slash", and "a:colon" at the top of the root is no drive. (A name with a line break
// is not backed up at all: the catalogue cannot keep it, and the run says so.)
TEST(RestoreNames, AUsersNamesComeBackAsTheyWere) {
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    const std::string deep = "d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11/d12/d13/d14/d15/d16/";
    for (const std::string& name :
         {std::string("with space.txt"), std::string("ñandú ünïcode.txt"), std::string("(1) [2] {3} & $x%.txt"),
          std::string("#hash"), std::string("star*.txt"), std::string("-leading dash"), std::string(255, 'n'),
          deep + "deep.txt", std::string("a folder/ with/ spaces .txt"), std::string("tab\tname"),
          std::string("back\\slash.txt"), std::string("back/slash.txt"), std::string("a:colon.txt"),
          std::string(":colon first"), std::string("c:/drive-like/x.txt")})
        m.Write(name, "content of " + name);
    // modes other than the usual one come back too
    fs::permissions(m.Root() + "#hash", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(m.Root() + "-leading dash", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    m.Run(true);
    m.Write("back\\slash.txt", "changed for the incremental run");
    m.Write("a:colon.txt", "changed too");
    m.Write(deep + "new\\in increment:al.txt", "new");
    m.Run(false);
    const std::string into = m.home.dir / "restored/";
    const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_FALSE(outcome.errors) << ::testing::PrintToString(outcome.failed);
    EXPECT_EQ(ReadTree(into), m.trees.back());
}

// Names that look like a path's parts to someone who reads them the DOS way, or like "." and "..",
// but that are names of their own on Linux (RestoreHome::RunOddNamesChain): each comes back from
// the chain byte for byte, and from each archive of it as it was at that run.
TEST(RestoreNames, NamesThatLookLikePathPartsComeBackFromAChain) {
    RestoreHome m;
    m.RunOddNamesChain();
    const std::string into = m.home.dir / "restored/";
    const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_FALSE(outcome.errors) << ::testing::PrintToString(outcome.failed);
    EXPECT_EQ(outcome.counts.restored, static_cast<int64_t>(m.trees.back().size()));
    EXPECT_EQ(ReadTree(into), m.trees.back());
    for (size_t k = 0; k < m.chain.size(); ++k) {
        const std::string each = m.home.dir / ("each" + std::to_string(k) + "/");
        const RestoreHome::Outcome alone = m.Restore(m.chain[k], each);
        EXPECT_FALSE(alone.errors) << k << ::testing::PrintToString(alone.failed);
        EXPECT_EQ(ReadTree(each), m.trees[k]) << "archive " << k;
    }
}

// A line break is the one thing the catalogue cannot keep in a name: such a file is left out of the
// backup, and the run's log names it (escaped as the log escapes it) with the reason; the rest is
// stored and comes back.
TEST(RestoreNames, AFileNamedWithALineBreakIsNamedInTheLogAsNotStored) {
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    m.Write("line\nbreak.txt", "not kept");
    m.Write("kept.txt", "kept");
    m.Run(true);
    EXPECT_TRUE(m.home.Logged("line\\nbreak.txt: el nombre lleva un salto de línea")) << m.home.Log();
    const std::string into = m.home.dir / "restored/";
    const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    testsupport::Tree expected = m.trees.back();
    expected.erase("line\nbreak.txt");
    EXPECT_EQ(ReadTree(into), expected);
}

// A root folder of more files than the worker hands the archive layer at once (4,096), restored
// over the original with only-modified files: every file is counted once, and the files changed
// since the run are written back, however the batches fall.
TEST(RestoreNames, ARootOfMoreFilesThanOneBatchComesBackWhole) {
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    constexpr int kFiles = 4100;
    for (int i = 0; i < kFiles; ++i)
        m.Write(std::string("f").append(std::to_string(i / 1000)).append("/file").append(std::to_string(i)).append(".txt"),
                std::to_string(i));
    m.Run(true);
    const std::string into = m.home.dir / "restored/";
    RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_EQ(outcome.counts.restored, kFiles);
    EXPECT_EQ(ReadTree(into), m.trees.back());

    // the first and the last file, one on each side of the first batch's end
    m.Write("f0/file0.txt", "changed first");
    m.Write("f4/file4099.txt", "changed last");
    outcome = m.Restore(m.chain.back(), "", [](engine::RestoreRequest& request) { request.options.bOnlyModified = true; });
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_EQ(outcome.counts.restored, 2);
    EXPECT_EQ(outcome.counts.unchanged, kFiles - 2);
    EXPECT_EQ(ReadTree(m.Root()), m.trees.back());
}

}  // namespace
