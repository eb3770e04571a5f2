// What separates an entry's folders depends on the host that made it: '\' only in names made on
// DOS and Windows, where "X:" at the start also names a drive; in names made on Unix both are
// characters like any other, and such a file comes back under its own name, never another's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// Gives every entry of the archive at `path` the host byte `host` in its central header.
void SetHost(const std::string& path, uint8_t host) {
    std::string bytes = ReadBytes(path);
    for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
        bytes[at + 5] = static_cast<char>(host);
    WriteBytes(path, bytes);
}

struct Written {
    const char* name;
    const char* content;
};

std::string MakeArchiveOfNames(const testsupport::TempDir& dir, const std::vector<Written>& entries) {
    const std::string path = dir / "names.zip";
    ArchiveObject archive;
    EXPECT_TRUE(archive.ArchiveOpen(path, ArchiveOpenMode::create));
    int n = 0;
    for (const Written& e : entries)
        archive.ArchiveAddFile(dir.WriteFile("src/" + std::to_string(n++), e.content), e.name);
    archive.ArchiveClose();
    return path;
}

const std::vector<Written> kTrickyNames = {
    {"back\\slash.txt", "the backslash file"},
    {"back/slash.txt", "the file in back/"},
    {"a:colon.txt", "colon"},
    {"..\\up.txt", "up"},
    {"C:\\drive.txt", "drive"},
    {"\\rooted.txt", "rooted"},
};

TEST(ArchiveEntryNames, UnixNamesKeepBackslashesAndColonsAsCharacters) {
    testsupport::TempDir dir;
    const std::string path = MakeArchiveOfNames(dir, kTrickyNames);
    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(path));
    EXPECT_EQ(archive.ArchiveFindEntry("back\\slash.txt"), 0);
    EXPECT_EQ(archive.ArchiveFindEntry("back/slash.txt"), 1);
    for (uint64_t i = 0; i < kTrickyNames.size(); ++i) {
        ArchiveEntryInfo info;
        ASSERT_TRUE(archive.ArchiveGetEntryInfo(info, i));
        EXPECT_EQ(info.GetName(), kTrickyNames[i].name);
        EXPECT_TRUE(archive.ArchiveExtractEntry(i, dir / "out")) << kTrickyNames[i].name;
    }
    // each under its own name in the target, with its own bytes
    Tree expected;
    for (const Written& e : kTrickyNames)
        expected[e.name] = e.content;
    EXPECT_EQ(ReadTree(dir / "out"), expected);
    // a name the caller gives is read the same way
    EXPECT_TRUE(archive.ArchiveExtractEntry(0, dir / "named", true, "x:y\\z.txt"));
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "named/x:y\\z.txt"), "the backslash file");
}

TEST(ArchiveEntryNames, DosNamesSplitAtBackslashesAndRefuseDrivesAndParents) {
    struct Host {
        uint8_t byte;
        const char* name;
    };
    for (const Host host : {Host{0, "MS-DOS"}, Host{10, "NTFS"}, Host{14, "VFAT"}}) {
        testsupport::TempDir dir;
        const std::string path = MakeArchiveOfNames(dir, kTrickyNames);
        SetHost(path, host.byte);
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(path));
        ArchiveEntryInfo info;
        ASSERT_TRUE(archive.ArchiveGetEntryInfo(info, 0));
        EXPECT_EQ(info.GetName(), "back/slash.txt") << host.name;
        EXPECT_TRUE(archive.ArchiveExtractEntry(0, dir / "out")) << host.name;
        for (uint64_t i = 3; i < kTrickyNames.size(); ++i) {
            EXPECT_EQ(CauseOf([&] { archive.ArchiveExtractEntry(i, dir / "out"); }), CZipException::unsafeName)
                << host.name << " " << kTrickyNames[i].name;
        }
        EXPECT_EQ(ReadTree(dir / "out"), (Tree{{"back/slash.txt", "the backslash file"}})) << host.name;
        EXPECT_FALSE(fs::exists(dir / "up.txt"));
    }
}

// A name the caller gives is one of this system's: '\\' is a character of it, ".." is refused.
TEST(ArchiveEntryNames, ANameTheCallerGivesIsReadAsAUnixName) {
    testsupport::TempDir dir;
    const std::string path = MakeArchiveOfNames(dir, {{"x.txt", "x"}});
    SetHost(path, 0);
    fs::create_directories(dir / "out/in");
    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(path));
    EXPECT_EQ(CauseOf([&] { archive.ArchiveExtractEntry(0, dir / "out/in", true, "..\\..\\x"); }), 0);
    EXPECT_EQ(CauseOf([&] { archive.ArchiveExtractEntry(0, dir / "out/in", true, "../x"); }),
              CZipException::unsafeName);
    EXPECT_EQ(CauseOf([&] { archive.ArchiveExtractEntry(0, dir / "out/in", true, "/abs"); }),
              CZipException::unsafeName);
    EXPECT_EQ(ReadTree(dir / "out"), (Tree{{"in/..\\..\\x", "x"}}));
}

}  // namespace
