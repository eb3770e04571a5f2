// Folders made under a temporary name, given their owner and mode, then named: nothing is ever at
// a folder's name without them, on a file system that can refuse to replace in a rename and on one
// that cannot (FUSE).

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/core/FolderMaker.h"
#include "platform/core/RootFolder.h"
#include "platform/core/TempFiles.h"
#include "tests/support/DescriptorsTaken.h"
#include "tests/support/FuseMount.h"
#include "tests/support/HersBelowHis.h"
#include "tests/support/OpenFileLimitGuard.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Told {
    std::string path;
    FileIdentity identity;
    bool ownerGiven = false;
};

// The mode each folder gets by its last part, the owner nobody where this process may give it; each
// folder made is recorded in `told`.
FolderMaker RecordingMaker(std::vector<Told>& told) {
    return {[](const std::string& path) {
                return FolderMaking{path.ends_with("/deep") ? 0711u : 02750u, MayGiveFilesAway(), testsupport::kNobody,
                                    testsupport::kNobody};
            },
            [&told](const UniqueFd& folder, const std::string& path, const FolderMaking& given, const Status& owner) {
                told.push_back({path, IdentityOf(folder, path).Value(), given.owned && owner.Ok()});
            }};
}

// The names of our temporary form anywhere below `folder`.
std::vector<std::string> TemporariesBelow(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (IsTempFileName(item.path().filename()))
            found.push_back(item.path());
    return found;
}

// A plain folder, and a FUSE mirror, which answers EINVAL to a rename that must not replace.
class FolderMakerOn : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            m_mirror = std::make_unique<testsupport::FuseMount>(m_dir / "disk", m_dir / "mirror");
            if (!m_mirror->Skip().empty())
                GTEST_SKIP() << m_mirror->Skip();
        }
    }
    void TearDown() override { FolderMaker::MadeHook = nullptr; }
    std::string Base() const { return GetParam() ? m_mirror->MountPoint() : m_dir.Path(); }

    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::FuseMount> m_mirror;
};

INSTANTIATE_TEST_SUITE_P(FileSystems, FolderMakerOn, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Fuse" : "Plain"; });

// The root folder, the folders above it and those below it: each is at its name only with its owner
// and mode, and the maker is told of each, outermost first, as it was named.
TEST_P(FolderMakerOn, EachFolderHasItsOwnerAndModeOnceItHasItsName) {
    std::vector<Told> told;
    const FolderMaker maker = RecordingMaker(told);
    std::vector<std::string> seen;
    FolderMaker::MadeHook = [&](const std::string& path) {
        seen.push_back(path);
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path << ": named before it was given anything";
    };
    const std::string top = Base() + "/top/root";
    std::vector<std::string> madeAbove;
    const Result<RootFolder> root = RootFolder::Open(top, true, {}, &maker, &madeAbove);
    ASSERT_TRUE(root) << root.GetError().Text();
    std::vector<std::string> madeBelow;
    const Result<UniqueFd> deep = root->OpenFolder("a/deep", true, &madeBelow, &maker);
    ASSERT_TRUE(deep) << deep.GetError().Text();

    const std::vector<std::string> all{Base() + "/top", top, top + "/a", top + "/a/deep"};
    EXPECT_EQ(madeAbove, (std::vector<std::string>{all[0], all[1]}));
    EXPECT_EQ(madeBelow, (std::vector<std::string>{"a", "a/deep"}));
    EXPECT_EQ(seen, all);
    ASSERT_EQ(told.size(), all.size());
    const bool owned = MayGiveFilesAway() && !GetParam();  // the mirror shows the files as its mounter's
    for (size_t i = 0; i < all.size(); ++i) {
        struct stat st {};
        ASSERT_EQ(lstat(all[i].c_str(), &st), 0) << all[i];
        EXPECT_EQ(st.st_mode & 07777, i == 3 ? 0711u : 02750u) << all[i];
        if (owned) {
            EXPECT_EQ(st.st_uid, testsupport::kNobody) << all[i];
        }
        EXPECT_EQ(told[i].path, all[i]);
        EXPECT_EQ(told[i].identity, (FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}));
        EXPECT_EQ(told[i].ownerGiven, MayGiveFilesAway()) << all[i];
    }
    EXPECT_EQ(IdentityOf(*deep, "deep").Value(), told[3].identity);
    EXPECT_TRUE(TemporariesBelow(Base()).empty());
}

// A folder that appears at the name while the maker's own is made is the one used: the temporary
// folder goes and the maker is not told of it; the one there keeps its mode.
TEST_P(FolderMakerOn, AFolderMadeAtTheNameMeanwhileIsTheOneUsed) {
    std::vector<Told> told;
    const FolderMaker maker = RecordingMaker(told);
    const std::string target = Base() + "/target";
    FolderMaker::MadeHook = [&](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; };
    std::vector<std::string> made;
    const Result<RootFolder> root = RootFolder::Open(target, true, {}, &maker, &made);
    ASSERT_TRUE(root) << root.GetError().Text();
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(told.empty());
    struct stat st {};
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(IdentityOf(root->Descriptor(), target).Value(),
              (FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}));
    EXPECT_TRUE(TemporariesBelow(Base()).empty());
}

// A maker killed between making its folder and naming it leaves only an empty folder of the
// temporary form, and nothing at the name; the next process that makes a folder there removes it.
TEST_P(FolderMakerOn, AMakerKilledBeforeTheNameLeavesAnEmptyTemporaryFolderTheNextOneRemoves) {
    std::vector<Told> told;
    const FolderMaker maker = RecordingMaker(told);
    const std::string target = Base() + "/target";
    const pid_t child = fork();
    if (child == 0) {
        FolderMaker::MadeHook = [](const std::string&) { raise(SIGKILL); };
        (void)RootFolder::Open(target, true, {}, &maker);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    const std::vector<std::string> left = TemporariesBelow(Base());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(fs::is_directory(left[0]) && fs::is_empty(left[0])) << left[0];
    EXPECT_TRUE(fs::path(left[0]).filename().string().starts_with("target.qbtmp-")) << left[0];

    const Result<RootFolder> root = RootFolder::Open(target, true, {}, &maker);
    ASSERT_TRUE(root) << root.GetError().Text();
    EXPECT_TRUE(TemporariesBelow(Base()).empty());
    EXPECT_EQ(told.size(), 1u);
}

}  // namespace

namespace {

// Another user who can write beside the folders made moves the temporary folder away and puts a
// folder of hers at its name: before it is opened (hers holds a sub-folder of hers), or once it is
// given its owner and mode (hers empty). Either way the folder fails, named, and nothing of hers
// is given anything or used.
struct SwapCase {
    const char* name;
    bool beforeOpen;
    platform::ErrorReason reason;
};
constexpr SwapCase kSwapCases[] = {
    {"BeforeTheOpen", true, platform::ErrorReason::TemporaryFolderSwapped},
    {"BeforeTheRename", false, platform::ErrorReason::NameTakenFromFolder},
};

class FolderMakerSwapped : public ::testing::TestWithParam<std::tuple<bool, SwapCase>> {
protected:
    void SetUp() override {
        if (std::get<0>(GetParam())) {
            m_mirror = std::make_unique<testsupport::FuseMount>(m_dir / "disk", m_dir / "mirror");
            if (!m_mirror->Skip().empty())
                GTEST_SKIP() << m_mirror->Skip();
        }
    }
    void TearDown() override {
        FolderMaker::MadeHook = nullptr;
        FolderMaker::GivenHook = nullptr;
    }
    std::string Base() const { return std::get<0>(GetParam()) ? m_mirror->MountPoint() : m_dir.Path(); }

    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::FuseMount> m_mirror;
};

INSTANTIATE_TEST_SUITE_P(FileSystems, FolderMakerSwapped, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kSwapCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Fuse" : "Plain") + std::get<1>(info.param).name;
                         });

TEST_P(FolderMakerSwapped, HerFolderAtTheTemporaryNameIsNeverGivenNorNamedAsTheMadeOne) {
    const SwapCase& c = std::get<1>(GetParam());
    std::vector<Told> told;
    const FolderMaker maker = RecordingMaker(told);
    const std::string root = Base() + "/shared";
    ASSERT_TRUE(fs::create_directory(root));
    const std::string target = root + "/target";
    const std::string hers = root + "/hers";
    ASSERT_EQ(mkdir(hers.c_str(), 0755), 0);
    if (c.beforeOpen) {
        ASSERT_EQ(mkdir((hers + "/sub").c_str(), 0755), 0);
    }
    const bool herOwner = MayGiveFilesAway() && !std::get<0>(GetParam());
    if (herOwner) {
        ASSERT_EQ(lchown(hers.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    }
    struct stat herFolder {};
    ASSERT_EQ(lstat(hers.c_str(), &herFolder), 0);
    std::string movedAway;
    const auto swap = [&](const std::string& path) {
        ASSERT_EQ(path, target);
        const std::vector<std::string> temporaries = TemporariesBelow(root);
        ASSERT_EQ(temporaries.size(), 1u);
        movedAway = root + "/moved away";
        ASSERT_EQ(rename(temporaries[0].c_str(), movedAway.c_str()), 0);
        ASSERT_EQ(rename(hers.c_str(), temporaries[0].c_str()), 0);
    };
    (c.beforeOpen ? FolderMaker::MadeHook : FolderMaker::GivenHook) = swap;

    const Result<RootFolder> opened = RootFolder::Open(root, false);
    ASSERT_TRUE(opened) << opened.GetError().Text();
    std::vector<std::string> made;
    const Result<UniqueFd> folder = opened->OpenFolder("target", true, &made, &maker);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.GetError().Path(), target);
    EXPECT_EQ(folder.GetError().ReasonCode(), c.reason);
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(told.empty());

    // her folder: where she put it or where the rename took it, as she made it
    const std::string herNow = c.beforeOpen ? TemporariesBelow(root).at(0) : target;
    struct stat now {};
    ASSERT_EQ(lstat(herNow.c_str(), &now), 0) << herNow;
    EXPECT_EQ(now.st_ino, herFolder.st_ino);
    EXPECT_EQ(now.st_uid, herFolder.st_uid);
    EXPECT_EQ(now.st_mode, herFolder.st_mode);
    if (c.beforeOpen) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    // the folder made: where she moved it, empty
    EXPECT_TRUE(fs::is_directory(movedAway) && fs::is_empty(movedAway));
}

}  // namespace

namespace {

// A user's folder made below hers, itself below one of another user's: he moves hers away as the
// new folder is about to be named and takes her right to search his folder. The whole path cannot
// be looked at, so nothing shows the new folder at its name: it fails, and nothing is made in it.
TEST(FolderMaker, AFolderWhosePathCannotBeLookedAtOnceNamedFails) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a folder of another user's below a folder of the super user's";
    testsupport::TempDir dir;
    testsupport::HersBelowHis place(dir.Path());
    ASSERT_TRUE(place.ready);
    const int made = testsupport::RunAsUser(testsupport::kNobody, [&] {
        const Result<RootFolder> opened = RootFolder::Open(place.hers, false);
        if (!opened)
            return 2;
        FolderMaker::GivenHook = [&](const std::string&) { place.move.Ask(); };
        const FolderMaker maker;
        const Result<UniqueFd> folder = opened->OpenFolder("new", true, nullptr, &maker);
        return !folder && folder.GetError().ReasonCode() == platform::ErrorReason::NameTakenFromFolder ? 0 : 1;
    });
    EXPECT_TRUE(place.move.Acted());
    EXPECT_EQ(made, 0) << "2: her folder not opened; 1: made, or failed for another reason";
    EXPECT_TRUE(fs::is_directory(place.moved + "/new"));
}

}  // namespace

namespace {

// With no descriptor, one or two free beside the folder it makes in, the maker makes the folder
// with its owner and mode, or fails for the want of descriptors as that: never as a folder swapped
// by another user, and with nothing left at the name nor at a temporary one. Two are enough.
TEST(FolderMaker, AWantOfDescriptorsIsToldAsItselfAndLeavesNothing) {
    testsupport::TempDir dir;
    testsupport::OpenFileLimitGuard low(64);
    ASSERT_TRUE(low.Ok());
    const UniqueFd parent(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(parent);
    for (const size_t free : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(free) + " free");
        const std::string name = "new" + std::to_string(free);
        const std::string path = dir / name;
        std::vector<Told> told;
        const FolderMaker maker = RecordingMaker(told);
        std::optional<Result<UniqueFd>> made;
        {
            const testsupport::DescriptorsTaken taken(free);
            made.emplace(MakeGivenFolderAt(parent.Get(), name, path, maker));
        }
        if (free >= 2) {
            ASSERT_TRUE(*made) << made->GetError().Text();
            EXPECT_EQ(told.size(), 1u);
            struct stat st {};
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 02750u);
        } else {
            ASSERT_FALSE(*made);
            EXPECT_EQ(made->GetError().SystemCode(), EMFILE) << made->GetError().Text();
            EXPECT_EQ(made->GetError().Path(), path);
            EXPECT_TRUE(told.empty());
            EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        }
        EXPECT_TRUE(TemporariesBelow(dir.Path()).empty());
    }
}

}  // namespace
