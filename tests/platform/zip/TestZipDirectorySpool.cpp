// The central directory of an archive being written waits in a spool (memory, then an unlinked
// temporary file): the headers read back and are dropped wherever they wait, and the temporary
// file has no name and only its owner may read it. Whole archives: TestZipDirectorySpoolArchives.cpp.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "ZipTestSupport.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipDirectorySpool.h"
#include "platform/zip/ZipFormat.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace platform::zip;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// A record of every shape the writer makes: AES (no CRC in the headers), traditional, plain,
// folders, non-ASCII names, a '\' in a name, Zip64 sizes and offsets, later volumes.
ZipEntryRecord SampleRecord(uint64_t i) {
    ZipEntryRecord e;
    e.name = "folder-" + std::to_string(i % 7) + "/file-" + std::to_string(i);
    // The tests on i use different primes, so the shapes also combine. Record 5 has a non-ASCII
    // name, traditional encryption and Zip64 sizes; record 22 joins AES with Zip64.
    if (i % 5 == 0)
        e.name += "-ñandú";
    if (i % 11 == 3)
        e.name += "\\not-a-folder";
    // A trailing slash makes the record a folder: record 26 is named "folder-5/file-26/".
    e.name += i % 13 == 0 ? "/" : ".txt";
    e.rawName = e.name;
    if (i % 5 == 0)
        e.flag |= kFlagUtf8;
    e.versionMadeBy = (kHostUnix << 8) | kMadeByVersion;
    e.versionNeeded = 20;
    e.mtime = 1700000000 + static_cast<int64_t>(i) * 3600;
    UnixToDosTime(static_cast<time_t>(e.mtime), e.dosDate, e.dosTime);
    // The field's length of 5 is one flag byte, saying that a modification time follows, and four
    // bytes of time. It keeps the time apart from the DOS fields, which hold local time in steps
    // of two seconds.
    ByteWriter(e.extra).U16(kExtraTimestamp).U16(5).U8(1).U32(static_cast<uint32_t>(e.mtime));
    // The high half holds the Unix mode, the low half the DOS attributes; even records are also
    // read-only.
    e.externalAttr = (0100644u << 16) | (i % 2 ? 0x20u : 0x21u);
    // Multiplying by an odd number modulo 2^32 gives each record its own value, so a CRC taken
    // from the wrong record shows up.
    e.contentCrc = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
    e.crc32 = e.contentCrc;
    e.method = ArchiveCompression::deflate;
    e.storedMethod = 8;
    // Of every three records in a row, one is plain, one AES and one traditional.
    if (i % 3 == 1) {
        e.storedMethod = kMethodAes;
        e.flag |= kFlagEncrypted;
        e.encryption = ArchiveEncryption::aes256;
        e.aesStrength = 3;
        e.aesVersion = 2;
        // The header's CRC is zero here while contentCrc keeps its value, and ExpectSameRecord
        // compares both. The spool therefore has to carry the content's CRC besides the header's
        // own field.
        e.crc32 = 0;
        // Seven bytes of data: version (2), vendor (2), strength (1) and the real method (2). The
        // real method, 8, has to stand here because storedMethod holds the AES marker.
        ByteWriter(e.extra).U16(kExtraAes).U16(7).U16(2).Bytes("AE").U8(3).U16(8);
    } else if (i % 3 == 2) {
        e.flag |= kFlagEncrypted;
        e.encryption = ArchiveEncryption::traditional;
    }
    e.uncompressedSize = i * 1000;
    e.compressedSize = i * 600;
    e.localHeaderOffset = i * 700;
    e.diskStart = static_cast<uint32_t>(i / 10);
    // 5 GiB is 5,368,709,120, above the 4,294,967,295 that a 32-bit field can hold. The two sizes
    // move away from it in opposite directions, so swapping them is noticed: record 5 has 5 bytes
    // more uncompressed and 5 fewer compressed.
    if (i % 17 == 5) {
        e.uncompressedSize = (5ull << 30) + i;
        e.compressedSize = (5ull << 30) - i;
        e.localHeaderOffset = (6ull << 30) + i;
        e.versionNeeded = 45;
    }
    return e;
}

void ExpectSameRecord(const ZipEntryRecord& got, const ZipEntryRecord& want) {
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.rawName, want.rawName);
    EXPECT_EQ(got.versionMadeBy, want.versionMadeBy);
    EXPECT_EQ(got.versionNeeded, want.versionNeeded);
    EXPECT_EQ(got.flag, want.flag);
    EXPECT_EQ(got.storedMethod, want.storedMethod);
    EXPECT_EQ(got.method, want.method);
    EXPECT_EQ(got.dosTime, want.dosTime);
    EXPECT_EQ(got.dosDate, want.dosDate);
    EXPECT_EQ(got.crc32, want.crc32);
    EXPECT_EQ(got.contentCrc, want.contentCrc);
    EXPECT_EQ(got.compressedSize, want.compressedSize);
    EXPECT_EQ(got.uncompressedSize, want.uncompressedSize);
    EXPECT_EQ(got.localHeaderOffset, want.localHeaderOffset);
    EXPECT_EQ(got.diskStart, want.diskStart);
    EXPECT_EQ(got.externalAttr, want.externalAttr);
    EXPECT_EQ(got.mtime, want.mtime);
    EXPECT_EQ(got.encryption, want.encryption);
    EXPECT_EQ(got.aesStrength, want.aesStrength);
    EXPECT_EQ(got.aesVersion, want.aesVersion);
    EXPECT_EQ(got.extra, want.extra);
}

// Every entry of the spool against the records it should hold, one by one and in one pass.
void ExpectSpoolHolds(const ZipDirectorySpool& spool, const std::vector<ZipEntryRecord>& records) {
    // A wrong count ends this helper before the loops, so no entry beyond the spool's end is asked
    // for.
    ASSERT_EQ(spool.Count(), records.size());
    for (uint64_t i = 0; i < records.size(); ++i)
        ExpectSameRecord(spool.Entry(i), records[i]);
    uint64_t visited = 0;
    spool.ForEachHeader([&](uint64_t i, std::string_view header) {
        EXPECT_EQ(i, visited);
        EXPECT_EQ(header, BuildCentralHeader(records[i])) << i;
        ++visited;
        return true;
    });
    // Catches a pass that stops early, which the checks inside the callback cannot see. For an
    // empty spool it must be zero.
    EXPECT_EQ(visited, records.size());
}

// A plain vector goes through the same steps as the spool and serves as the reference: 60 records
// added, 25 dropped, 30 added, then all 65 dropped. Each case repeats this with the headers
// waiting in a different place.
TEST(ZipDirectorySpool, HeadersReadBackAndDroppedWhereverTheyWait) {
    struct Case {
        const char* name;
        size_t threshold;
        bool tempUsable;
        bool spills;
    };
    // With 46 fixed bytes and a 9-byte time field, 60 headers take at least 3,300 bytes even
    // without their names, so a threshold of 1500 is passed partway through.
    const Case cases[] = {
        {"every header to the file", 1, true, true},
        {"some in the file, the rest in memory", 1500, true, true},
        {"all in memory", ZipDirectorySpool::kDefaultThreshold, true, false},
        {"temporary folder missing", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string temp = c.tempUsable ? dir.Path() : dir / "missing";
        // Set before the spool is built; being declared first, the guard is also destroyed after
        // it.
        testsupport::EnvGuard env("TMPDIR", temp);
        ZipDirectorySpool spool(c.threshold);
        std::vector<ZipEntryRecord> records;
        for (uint64_t i = 0; i < 60; ++i) {
            records.push_back(SampleRecord(i));
            spool.Append(records.back());
            // Reading between appends checks that a read does not disturb where the next header
            // goes.
            ExpectSameRecord(spool.Entry(i), records.back());
        }
        EXPECT_EQ(spool.Spilled(), c.spills);
        // A spill that fails is only reported: the headers stay in memory and must still all read
        // back below.
        EXPECT_EQ(spool.SpillError().IsSet(), !c.tempUsable);
        if (!c.tempUsable) {
            EXPECT_NE(spool.SpillError().Text().find(temp), std::string::npos) << spool.SpillError().Text();
        }
        ExpectSpoolHolds(spool, records);

        // dropped one at a time, back over the line between file and memory, then added again
        for (int k = 0; k < 25; ++k) {
            spool.DropLast();
            records.pop_back();
            if (!records.empty())
                ExpectSameRecord(spool.Entry(records.size() - 1), records.back());
        }
        ExpectSpoolHolds(spool, records);
        // Starts at 100 rather than at the next free index, 35, so the new headers differ from the
        // dropped ones and a stale header would be noticed. Position 35 now holds record 100.
        for (uint64_t i = 100; i < 130; ++i) {
            records.push_back(SampleRecord(i));
            spool.Append(records.back());
        }
        ExpectSpoolHolds(spool, records);
        while (!records.empty()) {
            spool.DropLast();
            records.pop_back();
        }
        ExpectSpoolHolds(spool, records);
    }
}

// A threshold of 1 sends the single header straight to the file. The folder must then look empty
// while a search for open files without a name finds exactly one in it.
TEST(ZipDirectorySpool, TemporaryFileHasNoNameAndOnlyItsOwnerMayReadIt) {
    // the folder the archive was given, else the system's, which also serves when the first fails
    struct Case {
        const char* name;
        const char* folder;  // below the test's folder; "" for none
        const char* where;
    };
    const Case cases[] = {
        {"the archive's temporary folder", "chosen", "chosen"},
        {"none given", "", "system"},
        {"the archive's one missing", "missing", "system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        fs::create_directory(dir / "chosen");
        fs::create_directory(dir / "system");
        testsupport::EnvGuard env("TMPDIR", dir / "system");
        {
            // The inner scope destroys the spool, so that the last check can see that no unlinked
            // file is still held open.
            ZipDirectorySpool spool(1);
            if (*c.folder)
                spool.SetFolder(dir / c.folder);
            spool.Append(SampleRecord(1));
            ASSERT_TRUE(spool.Spilled());
            EXPECT_FALSE(spool.SpillError().IsSet()) << spool.SpillError().Text();
            EXPECT_TRUE(fs::is_empty(dir / c.where));
            const std::vector<std::string> open = UnlinkedFilesIn(dir / c.where);
            ASSERT_EQ(open.size(), 1u);
            struct stat st {};
            ASSERT_EQ(stat(open[0].c_str(), &st), 0);
            // The mask drops the file type and keeps the permission and special bits, so a setuid
            // or sticky bit would fail too.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        EXPECT_TRUE(UnlinkedFilesIn(dir.Path()).empty());
    }
}

}  // namespace
