// Archives we write open in 7z, unzip and Python's zipfile with identical bytes, and we read
// what zip and 7z write.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

#include "ZipTestSupport.h"
#include "platform/core/FileAttributes.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;

namespace {

const char* const kInteropPassword = "pa55 w\xc3\xb6rd";
// 7z refuses to write ZIP encryption with a password outside ASCII
const char* const kPeerPassword = "pa55 word";

class OurArchiveInPeers : public ::testing::TestWithParam<std::tuple<ArchiveCompression, ArchiveEncryption>> {};

TEST_P(OurArchiveInPeers, PeersListTestAndExtractIdenticalBytes) {
    const auto [method, encryption] = GetParam();
    const bool encrypted = encryption != ArchiveEncryption::none;
    const std::string password = encrypted ? kInteropPassword : "";
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    const std::string archive = dir / "ours.zip";
    WriteArchive(archive, dir / "src", tree, method, encryption, password);

    std::string out;
    EXPECT_EQ(RunProgram({"7z", "l", archive}, &out), 0) << out;
    EXPECT_EQ(RunProgram({"7z", "t", "-p" + password, archive}, &out), 0) << out;
    EXPECT_EQ(RunProgram({"7z", "x", "-y", "-p" + password, "-o" + (dir / "7z"), archive}, &out), 0) << out;
    EXPECT_EQ(ReadTree(dir / "7z"), tree);

    if (encryption != ArchiveEncryption::aes256) {
        EXPECT_EQ(RunProgram({"unzip", "-t", "-P", password, archive}, &out), 0) << out;
        EXPECT_EQ(RunProgram({"unzip", "-q", "-P", password, "-d", dir / "unzip", archive}, &out), 0) << out;
        EXPECT_EQ(ReadTree(dir / "unzip"), tree);
        EXPECT_EQ(PythonTestAndExtract(archive, dir / "py", password, &out), 0) << out;
        EXPECT_EQ(ReadTree(dir / "py"), tree);
    }
}

INSTANTIATE_TEST_SUITE_P(AllMethods, OurArchiveInPeers,
                         ::testing::Combine(::testing::Values(ArchiveCompression::store, ArchiveCompression::deflate,
                                                              ArchiveCompression::bzip2),
                                            ::testing::Values(ArchiveEncryption::none, ArchiveEncryption::traditional,
                                                              ArchiveEncryption::aes256)),
                         MethodAndCipherName());

struct PeerCase {
    const char* label;
    std::vector<std::string> command;  // run in the source folder; "ARCHIVE" is replaced
    bool encrypted;
};

class PeerArchiveInOurs : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerArchiveInOurs, OursTestsAndExtractsIdenticalBytes) {
    const PeerCase& c = GetParam();
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    const std::string archive = dir / "peer.zip";
    std::vector<std::string> command = c.command;
    for (std::string& a : command) {
        if (a == "ARCHIVE")
            a = archive;
    }
    std::string out;
    ASSERT_EQ(RunProgram(command, &out, dir / "src"), 0) << out;

    ArchiveObject reader;
    ASSERT_TRUE(reader.ArchiveOpen(archive));
    reader.ArchiveSetPassword(c.encrypted ? kPeerPassword : "");
    ArchiveEntryInfo info;
    uint64_t files = 0;
    for (uint64_t i = 0; reader.ArchiveGetEntryInfo(info, i); ++i) {
        EXPECT_EQ(info.IsEncrypted(), c.encrypted && !info.IsDirectory()) << info.GetName();
        EXPECT_TRUE(reader.ArchiveTestEntry(i)) << info.GetName();
        EXPECT_TRUE(reader.ArchiveExtractEntry(i, dir / "out")) << info.GetName();
        files += info.IsDirectory() ? 0 : 1;
    }
    EXPECT_EQ(files, tree.size());
    EXPECT_EQ(ReadTree(dir / "out"), tree);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerArchiveInOurs,
    ::testing::Values(PeerCase{"zip_deflate", {"zip", "-r", "-q", "ARCHIVE", "."}, false},
                      PeerCase{"zip_bzip2", {"zip", "-r", "-q", "-Z", "bzip2", "ARCHIVE", "."}, false},
                      PeerCase{"zip_store", {"zip", "-r", "-q", "-0", "ARCHIVE", "."}, false},
                      PeerCase{"zip_traditional", {"zip", "-r", "-q", "-P", kPeerPassword, "ARCHIVE", "."}, true},
                      PeerCase{"7z_deflate", {"7z", "a", "-tzip", "ARCHIVE", "."}, false},
                      PeerCase{"7z_bzip2", {"7z", "a", "-tzip", "-mm=BZip2", "ARCHIVE", "."}, false},
                      PeerCase{"7z_aes256",
                               {"7z", "a", "-tzip", "-mem=AES256", std::string("-p") + kPeerPassword, "ARCHIVE", "."},
                               true},
                      PeerCase{"7z_aes128_store",
                               {"7z", "a", "-tzip", "-mm=Copy", "-mem=AES128", std::string("-p") + kPeerPassword,
                                "ARCHIVE", "."},
                               true},
                      PeerCase{"7z_traditional",
                               {"7z", "a", "-tzip", "-mem=ZipCrypto", std::string("-p") + kPeerPassword, "ARCHIVE", "."},
                               true}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.label); });

// Names from other systems: code page 437 without the UTF-8 flag, and '\' separators.
TEST(PeerArchiveNames, Cp437AndBackslashNamesAreRead) {
    testsupport::TempDir dir;
    const std::string archive = dir / "names.zip";
    // zipfile writes ASCII names without the flag; the placeholders are then patched to the
    // bytes another system would store, and the entries marked as made on MS-DOS.
    const char* const script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name in ['cafX.txt', 'dir\\sub\\file.txt']:
        info = zipfile.ZipInfo(name)
        info.create_system = 0
        z.writestr(info, 'content of ' + name)
data = open(sys.argv[1], 'rb').read().replace(b'cafX.txt', b'caf\x82.txt')
open(sys.argv[1], 'wb').write(data)
)";
    std::string out;
    ASSERT_EQ(Python(script, {archive}, &out), 0) << out;
    ArchiveObject reader;
    reader.ArchiveOpen(archive);
    ArchiveEntryInfo info;
    ASSERT_TRUE(reader.ArchiveGetEntryInfo(info, 0));
    EXPECT_EQ(info.GetName(), "caf\xc3\xa9.txt");
    ASSERT_TRUE(reader.ArchiveGetEntryInfo(info, 1));
    EXPECT_EQ(info.GetName(), "dir/sub/file.txt");
    EXPECT_TRUE(reader.ArchiveExtractEntry(1, dir / "out"));
    EXPECT_EQ(dir.ReadFile("out/dir/sub/file.txt"), "content of dir\\sub\\file.txt");
}

// File names on Linux are bytes: one that is not UTF-8 (a Latin-1 name from an old disk) is stored
// as those bytes without the UTF-8 flag, as zip and 7z store it, so that every peer opens the
// archive and the name comes back byte for byte.
TEST(OurArchiveNames, NamesThatAreNotUtf8AreStoredAsTheirBytes) {
    testsupport::TempDir dir;
    const Tree tree = {{"caf\xe9.txt", "latin-1"},
                       {"d\xed" "a/inner.txt", "in a folder not UTF-8"},
                       {"over\xc0\xaflong.txt", "an overlong slash"},
                       {"a\xc3\xb1o.txt", "UTF-8"},
                       {"plain.txt", "ASCII"}};
    WriteTree(dir / "src", tree);
    const std::string archive = dir / "names.zip";
    WriteArchive(archive, dir / "src", tree, ArchiveCompression::deflate, ArchiveEncryption::none, "");

    // Python reads a name without the flag as code page 437: encoded back, it gives the bytes.
    const char* const script = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
if z.testzip() is not None:
    sys.exit('bad entry')
for i in z.infolist():
    utf8 = bool(i.flag_bits & 0x800)
    raw = i.filename.encode('utf-8' if utf8 else 'cp437')
    print(('U ' if utf8 else 'B ') + raw.hex())
)";
    std::string out;
    ASSERT_EQ(Python(script, {archive}, &out), 0) << out;
    std::set<std::string> expected;
    for (const auto& [name, content] : tree) {
        std::string hex;
        for (unsigned char c : name) {
            static const char* kHex = "0123456789abcdef";
            hex += {kHex[c >> 4], kHex[c & 15]};
        }
        expected.insert(std::string(name == "a\xc3\xb1o.txt" ? "U " : "B ") + hex);
    }
    std::set<std::string> listed;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("B ", 0) == 0 || line.rfind("U ", 0) == 0)
            listed.insert(line);
    }
    EXPECT_EQ(listed, expected) << out;

    EXPECT_EQ(RunProgram({"7z", "t", archive}, &out), 0) << out;
    // (unzip drops a byte 0xFF from every name, its own archives' too: not used here)
    EXPECT_EQ(RunProgram({"unzip", "-t", archive}, &out), 0) << out;
    EXPECT_EQ(RunProgram({"unzip", "-q", "-d", dir / "unzip", archive}, &out), 0) << out;
    EXPECT_EQ(ReadTree(dir / "unzip"), tree);

    ArchiveObject reader;
    ASSERT_TRUE(reader.ArchiveOpen(archive));
    ArchiveEntryInfo info;
    for (uint64_t i = 0; reader.ArchiveGetEntryInfo(info, i); ++i)
        EXPECT_TRUE(info.IsDirectory() || tree.count(info.GetName()) == 1) << info.GetName();
    for (uint64_t i = 0; i < reader.ArchiveGetEntryCount(); ++i)
        EXPECT_TRUE(reader.ArchiveExtractEntry(i, dir / "ours"));
    EXPECT_EQ(ReadTree(dir / "ours"), tree);
}

// An archive made on Unix with only the Unix mode (Python's zipfile) gets the attribute word the
// program forms for files on disk: read-only, hidden, folder, archive.
TEST(PeerArchiveAttributes, MadeFromTheUnixModeAndTheName) {
    testsupport::TempDir dir;
    const char* const script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name, mode in [('plain.txt', 0o100644), ('sub/.hidden', 0o100600), ('ro.txt', 0o100444),
                       ('folder/', 0o40755), ('nomode.txt', 0)]:
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        info.external_attr = mode << 16
        z.writestr(info, '' if name.endswith('/') else 'x')
)";
    std::string out;
    ASSERT_EQ(Python(script, {dir / "modes.zip"}, &out), 0) << out;
    ArchiveObject reader;
    reader.ArchiveOpen(dir / "modes.zip");
    const uint32_t expected[] = {kAttrArchive, kAttrArchive | kAttrHidden, kAttrArchive | kAttrReadOnly, kAttrDirectory,
                                 kAttrArchive};
    ASSERT_EQ(reader.ArchiveGetEntryCount(), std::size(expected));
    for (uint64_t i = 0; i < reader.ArchiveGetEntryCount(); ++i) {
        ArchiveEntryInfo info;
        reader.ArchiveGetEntryInfo(info, i);
        EXPECT_EQ(info.GetAttributes(), expected[i]) << info.GetName();
    }
}

// Permission bits of nothing at all would make a file nobody can read: such entries get the mode of
// entries made on other systems, 0644 less the umask. Stored bits are kept as they are.
TEST(PeerArchiveAttributes, EntriesWithoutPermissionBitsExtractReadable) {
    testsupport::TempDir dir;
    const char* const script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name, mode in [('regular-zero.txt', 0o100000), ('setuid-only.txt', 0o104000), ('private.txt', 0o100640)]:
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        info.external_attr = mode << 16
        z.writestr(info, 'x')
)";
    std::string out;
    ASSERT_EQ(Python(script, {dir / "modes.zip"}, &out), 0) << out;
    const mode_t mask = umask(0);
    umask(mask);
    const std::pair<const char*, mode_t> expected[] = {
        {"regular-zero.txt", 0644 & ~mask}, {"setuid-only.txt", 0644 & ~mask}, {"private.txt", 0640}};
    ArchiveObject reader;
    reader.ArchiveOpen(dir / "modes.zip");
    ASSERT_EQ(reader.ArchiveGetEntryCount(), std::size(expected));
    for (uint64_t i = 0; i < reader.ArchiveGetEntryCount(); ++i) {
        EXPECT_TRUE(reader.ArchiveExtractEntry(i, dir / "out")) << expected[i].first;
        struct stat st {};
        ASSERT_EQ(stat((dir / "out/" + expected[i].first).c_str(), &st), 0) << expected[i].first;
        EXPECT_EQ(st.st_mode & 07777, expected[i].second) << expected[i].first;
    }
}

}  // namespace

// A writer may store longer extra fields in an entry's local header than in the central directory
// (zip stores more times and the owner there): whatever their length beside the central ones, and
// whether the data comes after them a little later or much later, each entry's data is read from
// where its own local header says, on one thread and on helpers; the last entry ends where the
// central directory begins.
TEST(PeerArchiveHeaders, LocalExtraFieldsOfAnyLengthLeadToTheData) {
    testsupport::TempDir dir;
    const char* const script = R"(
import struct, sys, zlib
entries = []  # name, method, data, local extra beyond the central one
plain = bytes(range(256)) * 8
# the last one's central extra field is far longer than its local one: read at once, the entry's
# header and data would reach into the central directory
for name, method, more, central_size in [('same.txt', 0, 0, 8), ('bit-more.bin', 8, 40, 8),
                                         ('part-after.txt', 0, 64 + 1000, 8), ('far-after.bin', 8, 64 + 3000, 8),
                                         ('big-extra.txt', 0, 60000, 8), ('last.txt', 0, 0, 3000)]:
    entries.append((name.encode(), method, plain + name.encode(), more, central_size))
out = bytearray()
central = bytearray()
field = lambda size: struct.pack('<HH', 0xCAFE, size) + bytes(size)
for name, method, data, more, central_size in entries:
    stored = data if method == 0 else zlib.compress(data, 9)[2:-4]
    crc = zlib.crc32(data)
    local_extra = field(8) + (field(more - 4) if more else b'')
    offset = len(out)
    out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, method, 0, 0x5a21, crc, len(stored), len(data),
                       len(name), len(local_extra)) + name + local_extra + stored
    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 0x031e, 20, 0, method, 0, 0x5a21, crc, len(stored),
                           len(data), len(name), len(field(central_size)), 0, 0, 0, 0o100644 << 16, offset) + name + \
               field(central_size)
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(central), len(out), 0)
open(sys.argv[1], 'wb').write(out + central + end)
)";
    std::string out;
    ASSERT_EQ(Python(script, {dir / "extras.zip"}, &out), 0) << out;
    ASSERT_EQ(RunProgram({"unzip", "-tq", dir / "extras.zip"}), 0);
    std::string plain;
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 256; ++b)
            plain += static_cast<char>(b);
    const std::vector<std::string> names = {"same.txt",      "bit-more.bin",  "part-after.txt",
                                            "far-after.bin", "big-extra.txt", "last.txt"};
    for (const unsigned threads : {1u, 4u}) {
        const std::string into = dir / ("out" + std::to_string(threads));
        ArchiveObject zip;
        ASSERT_TRUE(zip.ArchiveOpen(dir / "extras.zip"));
        ASSERT_EQ(zip.ArchiveGetEntryCount(), names.size());
        std::vector<uint64_t> all;
        for (uint64_t i = 0; i < names.size(); ++i)
            all.push_back(i);
        ASSERT_TRUE(zip.ArchiveExtractEntries(all, into, true, threads, [](uint64_t, const CZipException* e) {
            EXPECT_EQ(e, nullptr) << (e ? e->what() : "");
            return true;
        }));
        for (const std::string& name : names)
            EXPECT_EQ(ReadBytes(into + "/" + name), plain + name) << name << ", " << threads << " threads";
    }
}
