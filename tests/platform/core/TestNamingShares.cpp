#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/NamingShares.h"

using platform::NamedFolder;

namespace {

using Places = std::vector<std::vector<size_t>>;

struct GroupingCase {
    const char* what;
    std::vector<NamedFolder> folders;
    Places groups;
};

// Stand for two descriptors held on folders (by their addresses).
const int kDescriptorsHeld[2] = {1, 2};

}  // namespace

// The files of a batch grouped by the folder each is named in: a folder is one group however its
// path was spelt, the groups in the order of their first file and each group's files in theirs
// (a name given twice keeps its two files in their order, so the later one is named last).
TEST(NamingShares, GroupsTheFilesByTheirFolderInTheirOrder) {
    const std::vector<GroupingCase> cases = {
        {"two spellings of one folder, held open twice ('d/x', 'd//x')",
         {NamedFolder::ByIdentity(8, 100), NamedFolder::ByIdentity(8, 200), NamedFolder::ByIdentity(8, 100)},
         {{0, 2}, {1}}},
        {"one inode on two devices is two folders",
         {NamedFolder::ByIdentity(8, 100), NamedFolder::ByIdentity(9, 100)},
         {{0}, {1}}},
        {"a name given twice, its folder not held",
         {NamedFolder::ByPathOf("d/a"), NamedFolder::ByPathOf("e/b"), NamedFolder::ByPathOf("d/a")},
         {{0, 2}, {1}}},
        {"folders held that could not be looked at go by their descriptor",
         {NamedFolder::ByDescriptor(&kDescriptorsHeld[0]), NamedFolder::ByDescriptor(&kDescriptorsHeld[1]),
          NamedFolder::ByDescriptor(&kDescriptorsHeld[0])},
         {{0, 2}, {1}}},
        {"a folder held and one named by its path stay apart",
         {NamedFolder::ByIdentity(8, 100), NamedFolder::ByPathOf("d/a"), NamedFolder::ByIdentity(8, 100)},
         {{0, 2}, {1}}},
        {"names without a folder part share the current folder",
         {NamedFolder::ByPathOf("a"), NamedFolder::ByPathOf("d/a"), NamedFolder::ByPathOf("b")},
         {{0, 2}, {1}}},
        {"no file", {}, {}},
    };
    for (const GroupingCase& c : cases)
        EXPECT_EQ(platform::GroupByFolder(c.folders), c.groups) << c.what;
}

// A name given in two groups whose folders may be one folder reached at two places (another
// device: a FUSE mirror of it; a folder not looked at) makes them one group, their files in the
// batch's order, so that the later file is named last; folders on one device with other inodes
// are others, and a name given in each keeps them apart.
TEST(NamingShares, GroupsThatMayBeOneFolderAndShareANameAreOne) {
    struct Case {
        const char* what;
        std::vector<NamedFolder> folders;
        std::vector<std::string_view> names;
        Places groups;
    };
    const NamedFolder d = NamedFolder::ByIdentity(8, 100);
    const NamedFolder e = NamedFolder::ByIdentity(8, 200);
    const NamedFolder mirror = NamedFolder::ByIdentity(40, 1);
    const std::vector<Case> cases = {
        {"a name given at a mirror of the folder, then in it, then at the mirror",
         {mirror, d, mirror, e}, {"other", "f0", "f0", "g"}, {{0, 1, 2}, {3}}},
        {"folders on one device sharing names", {d, e, d, e}, {"a", "a", "b", "b"}, {{0, 2}, {1, 3}}},
        {"a name given twice in one folder, then in another on its device", {d, d, e}, {"a", "a", "a"}, {{0, 1}, {2}}},
        {"a place on another device joins every folder the name was given in",
         {d, e, NamedFolder::ByIdentity(9, 100)}, {"a", "a", "a"}, {{0, 1, 2}}},
        {"folders told by their paths", {NamedFolder::ByPathOf("m/a"), NamedFolder::ByPathOf("d/a"), d},
         {"a", "a", "z"}, {{0, 1}, {2}}},
        {"folders held that could not be looked at",
         {NamedFolder::ByDescriptor(&kDescriptorsHeld[0]), NamedFolder::ByDescriptor(&kDescriptorsHeld[1])},
         {"a", "a"}, {{0, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::GroupByFolder(c.folders, c.names), c.groups) << c.what;
}

// Shares only where the last batch mostly replaced old files and this one is large, one a folder
// at most; the groups split whole, in their order, about as many files a share.
TEST(NamingShares, SplitsWholeFoldersInTheirOrder) {
    using platform::kFilesToShare;
    EXPECT_EQ(platform::SharesFor(false, 10 * kFilesToShare, 10, 3), 1U) << "new names";
    EXPECT_EQ(platform::SharesFor(true, kFilesToShare - 1, 10, 3), 1U) << "a small batch";
    EXPECT_EQ(platform::SharesFor(true, kFilesToShare, 10, 3), 3U);
    EXPECT_EQ(platform::SharesFor(true, kFilesToShare, 2, 3), 2U) << "two folders";

    struct SplitCase {
        const char* what;
        Places groups;
        size_t shares;
        Places expected;
    };
    const std::vector<SplitCase> cases = {
        {"one share keeps the batch's order of folders", {{0, 2}, {1}, {3}}, 1, {{0, 2, 1, 3}}},
        {"about as many files a share", {{0, 1}, {2}, {3, 4, 5}, {6}, {7}}, 3, {{0, 1, 2}, {3, 4, 5}, {6, 7}}},
        {"a large folder stays in one share", {{0, 1, 2, 3, 4, 5}, {6}, {7}}, 3, {{0, 1, 2, 3, 4, 5}, {6, 7}, {}}},
        {"a name given twice stays in its folder's share, in order", {{0, 3}, {1, 4}, {2}}, 2, {{0, 3, 1, 4}, {2}}},
    };
    for (const SplitCase& c : cases) {
        size_t files = 0;
        for (const std::vector<size_t>& group : c.groups)
            files += group.size();
        EXPECT_EQ(platform::SplitIntoShares(c.groups, files, c.shares), c.expected) << c.what;
    }
}
