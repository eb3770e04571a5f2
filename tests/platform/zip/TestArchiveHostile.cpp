// Hostile archives made by Python's zipfile and byte surgery: each lie gives its cause, never a
// crash, and extraction never writes outside its folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/statvfs.h>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// Byte surgery on a one-entry deflate archive, each a lie a hostile archive could tell.
const char* const kCraft = R"(
import struct, sys, zipfile
path, how = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('zeros.bin', b'\0' * 1000000)
d = bytearray(open(path, 'rb').read())
eocd = d.rfind(b'PK\x05\x06')
cd = struct.unpack_from('<I', d, eocd + 16)[0]
if how == 'bigger':
    struct.pack_into('<I', d, cd + 24, 1000001)
elif how == 'smaller':
    struct.pack_into('<I', d, cd + 24, 999999)
elif how == 'bomb':
    struct.pack_into('<I', d, cd + 24, 0xFFFFFFF0)
elif how == 'compressed-past-end':
    struct.pack_into('<I', d, cd + 20, 0x7FFFFFFF)
elif how == 'offset-outside':
    struct.pack_into('<I', d, cd + 42, 0x7FFFFFFF)
elif how == 'directory-outside':
    struct.pack_into('<I', d, eocd + 16, 0x7FFFFFF0)
elif how == 'count-too-large':
    struct.pack_into('<HH', d, eocd + 8, 60000, 60000)
elif how == 'overlap':
    entry = bytes(d[cd:eocd])
    d = d[:eocd] + entry + d[eocd:]
    eocd += len(entry)
    struct.pack_into('<HHI', d, eocd + 8, 2, 2, 2 * len(entry))
elif how == 'method':
    struct.pack_into('<H', d, cd + 10, 14)
elif how.startswith('aes-strength-'):
    # an AES field without a key strength, or with one that names none
    at = cd + 46 + struct.unpack_from('<H', d, cd + 28)[0] + struct.unpack_from('<H', d, cd + 30)[0]
    field = struct.pack('<HHH2sBH', 0x9901, 7, 2, b'AE', int(how[13:]), 8)
    d = d[:at] + field + d[at:]
    struct.pack_into('<HH', d, cd + 8, 1, 99)
    struct.pack_into('<H', d, cd + 30, struct.unpack_from('<H', d, cd + 30)[0] + len(field))
    struct.pack_into('<I', d, eocd + len(field) + 12, struct.unpack_from('<I', d, eocd + len(field) + 12)[0] + len(field))
elif how == 'zip64-count-huge':
    # a directory said to lie on an earlier volume, with more entries than memory can hold
    z64 = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 1, 0, 1 << 40, 1 << 40, 1 << 60, cd)
    loc = struct.pack('<IIQI', 0x07064b50, 1, eocd, 2)
    end = struct.pack('<IHHHHIIH', 0x06054b50, 1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    d = d[:eocd] + z64 + loc + end
open(path, 'wb').write(d)
)";

// One row of the table below. `how` does two jobs: it is handed to the Python script to pick the
// byte surgery, and it becomes the test's name once its hyphens are replaced.
struct Lie {
    const char* how;
    int causeAtOpen;  // 0: the open succeeds
    // Looked at only when the open succeeds, so rows that fail at open leave it 0. Extraction is
    // expected to fail with the same cause, unless the disk is too small for the claim.
    int causeAtTest;
    // Left 0 by "bigger" and "smaller" too: they are one byte off the real 1000000, so free space
    // plays no part in what they expect.
    uint64_t claimedSize = 0;  // the size the entry claims, when it is not its real one
};

// What extracting an entry that claims `claimed` bytes into `folder` fails with: a disk that cannot
// hold the claim refuses it before anything is written, a larger one finds the lie in the data.
int CauseOfExtracting(const fs::path& folder, uint64_t claimed, int causeInTheData) {
    struct statvfs disk {};
    // Counted in blocks, the unit of f_bavail, and by division, so nothing can overflow. With
    // 4096-byte blocks the bomb's 0xFFFFFFF0 bytes come to 1048575 whole blocks, so a disk with
    // fewer available is expected to give fileError. A claim of 0 or a failing statvfs falls
    // through to the cause found in the data.
    if (claimed != 0 && statvfs(folder.c_str(), &disk) == 0 &&
        claimed / disk.f_frsize > static_cast<uint64_t>(disk.f_bavail))
        return CZipException::fileError;
    return causeInTheData;
}

class HostileArchive : public ::testing::TestWithParam<Lie> {};

// One reader does the open, the test and the extraction in turn, so a failed test must leave it
// able to report the cause again when extracting.
TEST_P(HostileArchive, GivesItsCauseAndWritesNothing) {
    const Lie& lie = GetParam();
    testsupport::TempDir dir;
    std::string out;
    // An ASSERT, since without the crafted file every later check would be about a missing
    // archive; the script's output is shown on failure.
    ASSERT_EQ(Python(kCraft, {dir / "h.zip", lie.how}, &out), 0) << out;
    ArchiveObject reader;
    EXPECT_EQ(CauseOf([&] { reader.ArchiveOpen(dir / "h.zip"); }), lie.causeAtOpen);
    if (lie.causeAtOpen == 0) {
        EXPECT_EQ(CauseOf([&] { reader.ArchiveTestEntry(0); }), lie.causeAtTest);
        // The free space is asked of the temporary folder itself, which exists, while "out" may
        // not have been created yet.
        EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(0, dir / "out"); }),
                  CauseOfExtracting(dir.Path(), lie.claimedSize, lie.causeAtTest));
        // Checks both ways: a lie may leave "out" missing or empty but with no partial file in it,
        // and the honest archive must leave something there.
        EXPECT_EQ(!fs::exists(dir / "out") || fs::is_empty(dir / "out"), lie.causeAtTest != 0);
    }
}

// "none" is the control, an archive with no bytes changed. Lies about where things lie or how many
// there are must fail at open, while a wrong size or an unknown method lets the archive open and
// fails on the entry. The AES strengths split: 0 and 255 are refused at open, 4 only when the
// entry is read.
INSTANTIATE_TEST_SUITE_P(Lies, HostileArchive,
                         ::testing::Values(Lie{"none", 0, 0}, Lie{"bigger", 0, CZipException::badZipFile},
                                           Lie{"smaller", 0, CZipException::badZipFile},
                                           Lie{"bomb", 0, CZipException::badZipFile, 0xFFFFFFF0},
                                           Lie{"compressed-past-end", CZipException::badZipFile, 0},
                                           Lie{"offset-outside", CZipException::badZipFile, 0},
                                           Lie{"directory-outside", CZipException::badZipFile, 0},
                                           Lie{"count-too-large", CZipException::badZipFile, 0},
                                           Lie{"overlap", CZipException::badZipFile, 0},
                                           Lie{"method", 0, CZipException::unsupported},
                                           Lie{"aes-strength-0", CZipException::badZipFile, 0},
                                           Lie{"aes-strength-4", 0, CZipException::unsupported},
                                           Lie{"aes-strength-255", CZipException::badZipFile, 0},
                                           Lie{"zip64-count-huge", CZipException::fileError, 0}),
                         [](const ::testing::TestParamInfo<Lie>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "zip64-count-huge" becomes "zip64_count_huge"; the row
                             // keeps its hyphens because the script compares against them.
                             std::string name = info.param.how;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(ArchiveDamage, ZipSlipNamesAreRefusedAndNothingIsWritten) {
    testsupport::TempDir dir;
    // zipfile cuts a name at a NUL byte, so the NUL is patched in afterwards. The four bytes of
    // "nulX" become two dots, a NUL and "X", also four, so the lengths and offsets in the headers
    // still hold, and the replacement reaches the local header and the central directory alike.
    const char* const script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name in ['../evil.txt', '/tmp/abs-evil.txt', 'a/../../evil2.txt', 'ok/..\\..\\evil3.txt', 'C:/evil4.txt',
                 'zzz/nulXevil.txt', 'fine/ok.txt']:
        info = zipfile.ZipInfo(name)
        if '\\' in name or ':' in name:
            info.create_system = 0  # made on DOS or Windows: '\\' separates, 'C:' is a drive
        z.writestr(info, 'payload')
data = open(sys.argv[1], 'rb').read().replace(b'nulX', b'..\0X')
open(sys.argv[1], 'wb').write(data)
)";
    std::string out;
    ASSERT_EQ(Python(script, {dir / "slip.zip"}, &out), 0) << out;
    // The target sits two levels down so that an escape stays visible: from "target/inner", both
    // "../evil.txt" and "a/../../evil2.txt" would land in "target", which is read back whole at
    // the end.
    fs::create_directories(dir / "target/inner");
    ArchiveObject reader;
    // Hostile names don't stop the archive from opening; the refusal is expected for each entry
    // when it is extracted.
    reader.ArchiveOpen(dir / "slip.zip");
    ASSERT_EQ(reader.ArchiveGetEntryCount(), 7u);
    // Relies on the order of the script's list: entries 0 to 5 are the hostile ones and 6 is the
    // harmless one.
    for (uint64_t i = 0; i < 6; ++i) {
        ArchiveEntryInfo info;
        reader.ArchiveGetEntryInfo(info, i);
        EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(i, dir / "target/inner"); }), CZipException::unsafeName)
            << info.GetName();
        // A name given by the caller that climbs out of the folder must end in the same refusal.
        EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(i, dir / "target/inner", false, "../renamed.txt"); }),
                  CZipException::unsafeName);
    }
    // Comes after twelve refused extractions on the same reader, which must not keep a good entry
    // from being extracted.
    EXPECT_TRUE(reader.ArchiveExtractEntry(6, dir / "target/inner"));
    // only the harmless entry arrived, and nothing landed beside or above the target
    EXPECT_EQ(ReadTree(dir / "target"), (Tree{{"inner/fine/ok.txt", "payload"}}));
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    // An absolute name would land outside the temporary folder, where reading the tree can't see
    // it, so it needs its own check.
    EXPECT_FALSE(fs::exists("/tmp/abs-evil.txt"));
    EXPECT_FALSE(fs::exists(dir / "target/evil2.txt"));
}

}  // namespace
