// Files written ahead on helper threads into a folder they looked up are made with their stored
// modes where a file made there keeps the mode it is made with, and are given it afterwards where
// it would not (a default ACL on the folder, bits of the mode in the umask): every file comes out
// with exactly its stored mode whatever the folder and the umask, and as root with its owner.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/DefaultAcl.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;

namespace {

constexpr FileMode kStoredModes[] = {0644, 0640, 0755, 0600, 0664, 0444, 04755};
constexpr int kFilesPerFolder = 30;


class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : m_old(umask(mask)) {}
    ~UmaskGuard() { umask(m_old); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t m_old;
};

TEST(ArchiveExtractModes, EveryFileGetsItsStoredModeWhateverTheFolderAndTheUmask) {
    struct Case {
        const char* name;
        mode_t umask;
        bool defaultAcl;
    };
    const Case cases[] = {
        {"a plain folder", 022, false},
        {"a umask that clears the group's and others' bits", 077, false},
        {"a folder whose default ACL gives others nothing", 022, true},
    };
    testsupport::TempDir dir;
    const bool root = geteuid() == 0;
    const std::string path = dir / "modes.zip";
    std::vector<std::string> names;
    std::vector<FileMode> stored;
    {
        ArchiveObject zip;
        ASSERT_TRUE(zip.ArchiveOpen(path, ArchiveOpenMode::create));
        const std::string source = dir / "source.txt";
        WriteBytes(source, "content");
        for (const char* folder : {"a/", "a/b/"}) {
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const FileMode mode = kStoredModes[i % std::size(kStoredModes)];
                ASSERT_EQ(chmod(source.c_str(), mode), 0);
                names.push_back(std::string(folder) + "f" + std::to_string(i));
                stored.push_back(mode);
                ASSERT_TRUE(zip.ArchiveAddFile(source, names.back()));
            }
        }
        zip.ArchiveClose();
    }
    std::vector<uint64_t> indices;
    for (uint64_t i = 0; i < names.size(); ++i)
        indices.push_back(i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string into = dir / c.name;
        std::filesystem::create_directories(into);
        if (c.defaultAcl && !testsupport::SetDefaultAclWithoutOthers(into)) {
            ADD_FAILURE() << "no default ACL on the test's folder: " << std::strerror(errno);
            continue;
        }
        const UmaskGuard mask(c.umask);
        ArchiveObject zip;
        ASSERT_TRUE(zip.ArchiveOpen(path));
        zip.ArchiveSetKeepOwners(true);
        ASSERT_TRUE(zip.ArchiveExtractEntries(indices, into, true, 4,
                                              [](uint64_t, const CZipException* e) { return e == nullptr; }));
        for (size_t i = 0; i < names.size(); ++i) {
            struct stat st {};
            ASSERT_EQ(stat((into + "/" + names[i]).c_str(), &st), 0) << names[i];
            // the set-user bit comes back only where the owner does (root)
            const FileMode expected = root ? stored[i] : stored[i] & 0777;
            EXPECT_EQ(st.st_mode & 07777, expected) << names[i];
        }
    }
}

}  // namespace
