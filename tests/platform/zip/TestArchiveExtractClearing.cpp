// The folders an extraction made ahead for entries that never came to their turn are removed at its
// end, where still empty, and only those: a folder another user put at the name of one of them
// (she moved root's away) is hers, and stays with whatever is in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/zip/ArchiveObject.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kShe = testsupport::kNobody;
constexpr int kClearingEntries = 60;

std::string ClearingEntryName(int i) { return "f" + std::to_string(i) + "/g/small.txt"; }

bool OwnedByHer(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == kShe;
}

// The extraction is stopped at its first entry's outcome, once the helpers made the folders of a
// later entry ahead ("f5", "f5/g"); before it ends she moves "f5" away and puts a folder of hers
// at its name, empty or holding an empty "g" of hers.
TEST(ArchiveExtractClearing, FolderOfHersAtTheNameOfOneMadeAheadStays) {
    if (geteuid() != 0)
        GTEST_SKIP() << "root extracts, another user swaps";
    struct Case {
        const char* name;
        bool herG;  // her folder holds an empty "g" of hers
    };
    for (const Case& c : {Case{"her folder empty", false}, Case{"her folder holding g", true}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        const std::string source = dir.WriteFile("src.txt", "a small file");
        {
            ArchiveObject archive;
            ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create));
            for (int i = 0; i < kClearingEntries; ++i)
                ASSERT_TRUE(archive.ArchiveAddFile(source, ClearingEntryName(i)));
            archive.ArchiveClose();
        }
        const std::string out = dir / "out";
        ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
        ASSERT_EQ(chmod(out.c_str(), 0777), 0);
        const std::string taken = out + "/f5";

        std::vector<uint64_t> indices(kClearingEntries);
        for (uint64_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
        bool swapped = false;
        std::vector<std::string> madeAhead;  // root's, at the swap
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip"));
        archive.ArchiveExtractEntries(indices, out, true, 2, [&](uint64_t index, const CZipException*) {
            if (index != 0)
                return true;
            EXPECT_TRUE(testsupport::WaitFor([&] { return fs::is_directory(taken + "/g"); })) << "not made ahead";
            for (int i = 1; i < kClearingEntries; ++i)
                if (i != 5 && fs::exists(out + "/f" + std::to_string(i)))
                    madeAhead.push_back(out + "/f" + std::to_string(i));
            swapped = testsupport::RunAsUser(kShe, [&] {
                          const bool moved = rename(taken.c_str(), (out + "/away").c_str()) == 0 &&
                                             mkdir(taken.c_str(), 0755) == 0;
                          return moved && (!c.herG || mkdir((taken + "/g").c_str(), 0755) == 0) ? 0 : 1;
                      }) == 0;
            return false;
        });
        ASSERT_TRUE(swapped);
        EXPECT_TRUE(OwnedByHer(taken)) << "her folder removed";
        if (c.herG) {
            EXPECT_TRUE(OwnedByHer(taken + "/g")) << "her folder's g removed";
        }
        EXPECT_FALSE(madeAhead.empty());
        for (const std::string& folder : madeAhead)
            EXPECT_FALSE(fs::exists(folder)) << folder << ": made ahead, root's and empty, not cleared";
    }
}

}  // namespace
