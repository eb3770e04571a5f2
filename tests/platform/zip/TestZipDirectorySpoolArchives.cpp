// Archives whose central directory waits in a spool (memory, then an unlinked temporary file):
// they come out the same bytes whatever the spool keeps in memory, entries read back while writing
// are right, and a temporary folder that cannot be written changes nothing but where the headers
// wait. 7z and unzip check the archives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <zlib.h>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "platform/zip/ZipFormat.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace platform::zip;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// Writes the same sequence of entries with different amounts of directory memory and compares the
// resulting archives. WriteCase drives one ArchiveObject through adds, a removal and a stopped
// add, and returns the volumes in order with the progress the close reported. The parameterized
// test runs it twice per kind of archive, once spilling and once wholly in memory. The other tests
// read entries back during writing and let the temporary folder run out of space. Finished
// archives go to 7z as an outside check.
const char* const kSpoolPassword = "spool pa55";

// Everything an archive's writing may meet, on every kind of archive.
struct ArchiveCase {
    const char* name;
    ArchiveOpenMode mode;
    ArchiveEncryption encryption;
    bool tempMissing;  // the archive of the small spool is written with no temporary folder
};

// GoogleTest finds this overload and prints a failing parameter by its name instead of as raw
// bytes.
void PrintTo(const ArchiveCase& c, std::ostream* out) { *out << c.name; }

// Small enough that the directory crosses volumes: 700 headers of at least 46 bytes make 32,200
// bytes or more, against 16,384 in a volume.
constexpr uint64_t kSpoolVolume = 16 * 1024;
constexpr int kEntries = 700;  // their directory fills more than one volume

// Stops the add of the entry named stopped.txt, and writes down what the close reports.
class StopAndRecord : public ArchiveActionCallback {
public:
    // Each override calls the base class first, then records only the save phase, so the adds
    // leave nothing in saving.
    void Init(const std::string& name, const std::string& path) override {
        ArchiveActionCallback::Init(name, path);
        if (m_iType == cbSave)
            saving.push_back("init");
    }
    void OnBegin(uint64_t total) override {
        ArchiveActionCallback::OnBegin(total);
        if (m_iType == cbSave)
            saving.push_back("total " + std::to_string(total));
    }
    bool OnProgress(uint64_t amount) override {
        ArchiveActionCallback::OnProgress(amount);
        if (m_iType == cbSave)
            saving.push_back("step " + std::to_string(amount));
        // Returning false asks for a stop. This can only happen while data is being processed, so
        // the stopped entry needs a source with content.
        return m_szFileInZip != "stopped.txt";
    }
    std::vector<std::string> saving;
};

// Spanned disks played by folders: each full disk is moved aside, a new empty one takes its place.
class FolderDisks : public ArchiveVolumeCallback {
public:
    // Creates the first empty disk at once, because the archive is opened inside it.
    explicit FolderDisks(std::string root) : m_root(std::move(root)) { fs::create_directories(Drive()); }
    bool OnVolume(uint64_t) override {
        // When volume 2 is needed, the drive holds the full disk 1, so it is renamed to disk1. The
        // archive's own path stays the same for every volume.
        fs::rename(Drive(), Disk(m_uVolumeNeeded - 1));
        fs::create_directory(Drive());
        return true;
    }
    std::string Drive() const { return m_root + "/drive"; }
    std::string Disk(uint32_t n) const { return m_root + "/disk" + std::to_string(n); }

private:
    std::string m_root;
};

struct SpoolWritten {
    std::vector<std::string> volumes;  // first to last
    std::vector<std::string> saving;   // what the close reported
};

// The same sequence of adds, a removal and a stopped add, with the spool keeping memory bytes.
SpoolWritten WriteCase(const ArchiveCase& c, const std::string& src, const std::string& folder, size_t memory) {
    fs::create_directories(folder);
    const std::string archive = c.mode == ArchiveOpenMode::createSpanned ? folder + "/drive/backup.zip"
                                                                         : folder + "/backup.zip";
    FolderDisks disks(folder);
    StopAndRecord callback;
    ArchiveObject writer;
    // The limit is in place before the archive opens; 0 keeps the whole directory in memory.
    writer.ArchiveSetDirectoryMemory(memory);
    writer.ArchiveSetVolumeCallback(&disks, ArchiveObject::volumeSpanned);
    writer.ArchiveSetProgressCallback(&callback, cbAdd | cbSave);
    EXPECT_TRUE(writer.ArchiveOpen(archive, c.mode, c.mode == ArchiveOpenMode::create ? 0 : kSpoolVolume));
    if (c.encryption != ArchiveEncryption::none) {
        writer.ArchiveSetPassword(kSpoolPassword);
        writer.ArchiveSetEncryption(c.encryption);
    }
    // Taken in turn, the sources give 175 entries each. The last one is a folder, so 525 of the
    // 700 entries are files.
    const char* const sources[] = {"a.txt", "random.bin", "empty", "sub"};
    for (int i = 0; i < kEntries; ++i) {
        const std::string source = sources[i % 4];
        writer.ArchiveAddFile(src + "/" + source, "set-" + std::to_string(i % 9) + "/" + std::to_string(i) + "-" + source);
        // Happens once, after entry 350, with many headers already waiting. Neither extra entry
        // may remain: the first is removed while it is the last one, and the second is stopped
        // during its add.
        if (i == kEntries / 2) {
            writer.ArchiveAddFile(src + "/a.txt", "removed.txt");
            writer.ArchiveRemoveEntry(writer.ArchiveGetEntryCount() - 1);
            EXPECT_EQ(CauseOf([&] { writer.ArchiveAddFile(src + "/big.txt", "stopped.txt", -1, 7, 4096); }),
                      CZipException::abortedSafely);
        }
    }
    // Closed explicitly so that the callback has recorded the save phase before its list is copied
    // below.
    writer.ArchiveClose();

    SpoolWritten written;
    written.saving = callback.saving;
    if (c.mode == ArchiveOpenMode::createSpanned) {
        // Full disks are numbered from 1 without gaps; the last volume is still in the drive, so
        // it is appended after them.
        for (uint32_t n = 1; fs::exists(disks.Disk(n)); ++n)
            written.volumes.push_back(disks.Disk(n) + "/backup.zip");
        written.volumes.push_back(archive);
    } else {
        for (const auto& item : fs::directory_iterator(folder))
            if (item.is_regular_file())
                written.volumes.push_back(item.path().string());
        // Folder iteration has no fixed order. The .zip file is the last volume and goes to the
        // end; the others are ordered by name.
        std::sort(written.volumes.begin(), written.volumes.end(), [](const std::string& a, const std::string& b) {
            return fs::path(a).extension() == ".zip" ? false : fs::path(b).extension() == ".zip" || a < b;
        });
    }
    return written;
}

// Where the central directory of a one-volume archive without comment starts.
uint64_t DirectoryStart(const std::string& bytes) {
    // Without a comment, the end record has a fixed size and is the very end of the file.
    const std::string_view end = std::string_view(bytes).substr(bytes.size() - kEndOfCentralDirSize);
    ByteReader r(end);
    EXPECT_EQ(r.U32(), kEndOfCentralDirSig);
    // The 12 bytes skipped are two disk numbers and two entry counts of 2 bytes each, then the
    // 4-byte directory size. The directory's offset comes next.
    r.Skip(12);
    return r.U32();
}

// The instantiated tests run under Kinds/SpooledArchive, so the plain tests below that use this
// name form a suite of their own.
class SpooledArchive : public testing::TestWithParam<ArchiveCase> {};

// The two runs differ only in how much of the directory stays in memory and, in some cases, in a
// temporary folder that is missing for the first run.
TEST_P(SpooledArchive, SameBytesWhateverTheSpoolKeepsInMemory) {
    const ArchiveCase& c = GetParam();
    testsupport::TempDir dir;
    WriteTree(dir / "src", {{"a.txt", "some text, some text, some text\n"},
                            {"random.bin", std::string(3000, 'r') + "\x01\x02\x03"},
                            {"empty", ""},
                            {"big.txt", std::string(400 * 1024, 'b')}});
    fs::create_directory(dir / "src/sub");
    fs::create_directory(dir / "temp");

    // Declared outside the scope so that the result outlives the TMPDIR guard, which must be gone
    // before the second run.
    SpoolWritten spilled;
    {
        testsupport::EnvGuard env("TMPDIR", c.tempMissing ? dir / "missing" : dir / "temp");
        spilled = WriteCase(c, dir / "src", dir / "spilled", 64);
    }
    const SpoolWritten kept = WriteCase(c, dir / "src", dir / "kept", 0);
    // Both writers are finished, so a spool file left under a name would be seen here.
    EXPECT_TRUE(fs::is_empty(dir / "temp"));

    ASSERT_EQ(spilled.volumes.size(), kept.volumes.size());
    if (c.mode != ArchiveOpenMode::create) {
        // Makes sure the volume size really split the archive; otherwise the comparison would say
        // nothing about volumes.
        EXPECT_GE(spilled.volumes.size(), 3u);
    }
    for (size_t v = 0; v < kept.volumes.size(); ++v) {
        const std::string a = ReadBytes(spilled.volumes[v]);
        const std::string b = ReadBytes(kept.volumes[v]);
        ASSERT_EQ(a.size(), b.size()) << kept.volumes[v];
        // Salts and encryption headers have a fixed length, so even encrypted archives must match
        // in size and in where the directory starts. The encrypted cases must stay one-volume,
        // because DirectoryStart reads a single file.
        if (c.encryption == ArchiveEncryption::none) {
            EXPECT_TRUE(a == b) << kept.volumes[v];
        } else {
            // encrypted data differs by its random salts and headers; the directory may not
            const uint64_t start = DirectoryStart(b);
            EXPECT_EQ(DirectoryStart(a), start);
            EXPECT_TRUE(a.substr(start) == b.substr(start));
        }
    }
    EXPECT_EQ(spilled.saving, kept.saving);
    // Item 0 is "init" and item 1 the total. It is 700, so the removed and the stopped entry are
    // not counted.
    EXPECT_EQ(spilled.saving.at(1), "total " + std::to_string(kEntries));

    // 7z reads the volumes as a split archive under their usual names
    std::string archive = spilled.volumes.back();
    if (c.mode == ArchiveOpenMode::createSpanned) {
        fs::create_directory(dir / "joined");
        const std::string joined = dir / "joined/backup.zip";
        for (size_t v = 0; v < spilled.volumes.size(); ++v) {
            const bool last = v + 1 == spilled.volumes.size();
            // The disks all hold a file of the same name, so each copy gets its split-volume name.
            // Three volumes are numbered 1, 2 and 0, where 0 stands for the final .zip.
            fs::copy_file(spilled.volumes[v], ArchiveSplitVolumePath(joined, last ? 0 : static_cast<uint32_t>(v + 1)));
        }
        archive = joined;
    }
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", std::string("-p") + kSpoolPassword, archive}, &out), 0) << out;
    // 7z counts folders separately, so only the 525 files appear here.
    EXPECT_NE(out.find("Files: " + std::to_string(kEntries * 3 / 4)), std::string::npos) << out;
}

// The last argument turns each case's name into part of the test's name, so the names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpooledArchive,
    testing::Values(ArchiveCase{"plain", ArchiveOpenMode::create, ArchiveEncryption::none, false},
                    ArchiveCase{"aes256", ArchiveOpenMode::create, ArchiveEncryption::aes256, false},
                    ArchiveCase{"traditional", ArchiveOpenMode::create, ArchiveEncryption::traditional, false},
                    ArchiveCase{"split", ArchiveOpenMode::createVolumes, ArchiveEncryption::none, false},
                    ArchiveCase{"spanned", ArchiveOpenMode::createSpanned, ArchiveEncryption::none, false},
                    ArchiveCase{"plain_no_temp_folder", ArchiveOpenMode::create, ArchiveEncryption::none, true},
                    ArchiveCase{"split_no_temp_folder", ArchiveOpenMode::createVolumes, ArchiveEncryption::none, true}),
    [](const testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.name); });

// The expected value is computed from the content with zlib; for the empty entry 0 it is 0.
uint32_t Crc(const std::string& s) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// What the backup run and the browsers read while an archive is written, whether the entry asked
// for waits in memory or in the file, and for AES entries, whose headers hold no CRC-32.
TEST(SpooledArchive, EntriesReadBackWhileWriting) {
    struct Case {
        const char* name;
        size_t memory;
        ArchiveEncryption encryption;
    };
    // 120 headers take at least 5,520 bytes, so a limit of 2000 leaves some in the file and some
    // in memory.
    const Case cases[] = {
        {"every header in the file", 64, ArchiveEncryption::aes256},
        {"some in the file", 2000, ArchiveEncryption::none},
        {"all in memory", 0, ArchiveEncryption::aes256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        fs::create_directory(dir / "system");
        // TMPDIR points to a folder other than the archive's own, so a spill into the wrong one is
        // noticed.
        testsupport::EnvGuard env("TMPDIR", dir / "system");
        std::vector<std::string> contents;
        // Length and letter both follow from the index, so expectEntry can rebuild the content:
        // entry 59 is 413 times 'h'.
        for (int i = 0; i < 120; ++i)
            contents.push_back(dir.WriteFile("src/" + std::to_string(i), std::string(i * 7, static_cast<char>('a' + i % 26))));
        ArchiveObject writer;
        writer.ArchiveSetDirectoryMemory(c.memory);
        ASSERT_TRUE(writer.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create));
        writer.ArchiveSetPassword(kSpoolPassword);
        writer.ArchiveSetEncryption(c.encryption);
        writer.ArchiveSetTempFolder(dir / "chosen");
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const auto name = [](int i) { return "d" + std::to_string(i % 4) + "/" + std::to_string(i) + ".txt"; };
#pragma GCC diagnostic pop
        // The ASSERT inside ends only this lambda, not the test that calls it.
        const auto expectEntry = [&](uint64_t index) {
            ArchiveEntryInfo info;
            ASSERT_TRUE(writer.ArchiveGetEntryInfo(info, index));
            const std::string content = std::string(index * 7, static_cast<char>('a' + index % 26));
            EXPECT_EQ(info.m_name, name(static_cast<int>(index)));
            EXPECT_EQ(info.m_uCrc32, Crc(content)) << index;
            EXPECT_EQ(info.m_uUncomprSize, content.size());
            EXPECT_EQ(info.m_encryptionMethod, c.encryption) << index;
        };
        for (int i = 0; i < 120; ++i) {
            writer.ArchiveAddFile(dir / ("src/" + std::to_string(i)), name(i));
            ASSERT_EQ(writer.ArchiveGetEntryCount(), static_cast<uint64_t>(i + 1));
            // The newest entry is read right after its add, before any other can push it out of
            // memory.
            expectEntry(static_cast<uint64_t>(i));
        }
        EXPECT_EQ(UnlinkedFilesIn(dir / "chosen").size(), c.memory == 0 ? 0u : 1u);
        EXPECT_TRUE(UnlinkedFilesIn(dir / "system").empty());
        // The first, middle and last entries, to reach headers in the file as well as those still
        // in memory.
        for (const uint64_t index : {0, 1, 59, 118, 119})
            expectEntry(index);
        ArchiveEntryInfo info;
        // With 120 entries the last index is 119; the next one is refused with false.
        EXPECT_FALSE(writer.ArchiveGetEntryInfo(info, 120));
        EXPECT_EQ(writer.ArchiveFindEntry("d3/59.txt"), 59);
        // Found by its bare file name, although the entry is stored as d1/117.txt.
        EXPECT_EQ(writer.ArchiveFindEntry("117.txt", ArchiveCaseMode::byDefault, true), 117);
        // Entry 59 lies in d3, so the same file name under another folder must not match.
        EXPECT_EQ(writer.ArchiveFindEntry("d0/59.txt"), -1);

        // Removes entries 119 down to 110. The one added afterwards takes index 110 again, and the
        // old header must not show through.
        for (int k = 0; k < 10; ++k)
            writer.ArchiveRemoveEntry(writer.ArchiveGetEntryCount() - 1);
        ASSERT_EQ(writer.ArchiveGetEntryCount(), 110u);
        expectEntry(109);
        expectEntry(55);
        writer.ArchiveAddFile(dir / "src/110", name(110));
        expectEntry(110);
        writer.ArchiveClose();

        std::string out;
        EXPECT_EQ(RunProgram({"7z", "t", std::string("-p") + kSpoolPassword, dir / "a.zip"}, &out), 0) << out;
        ArchiveObject reader;
        reader.ArchiveOpen(dir / "a.zip");
        // Testing an entry reads its data, which needs the password in the AES cases.
        reader.ArchiveSetPassword(kSpoolPassword);
        ASSERT_EQ(reader.ArchiveGetEntryCount(), 111u);
        EXPECT_EQ(reader.ArchiveFindEntry("d2/110.txt"), 110);
        EXPECT_TRUE(reader.ArchiveTestEntry(110));
    }
}

// A temporary folder that fills up while the headers go to it: those written stay there, the
// rest wait in memory, and the archive is the one a spool held wholly in memory makes.
TEST(SpooledArchive, TemporaryFolderFillingUpLeavesTheArchiveWhole) {
    testsupport::TempDir dir;
    testsupport::LoopMount mount(dir, dir / "small");
    if (!mount.Skip().empty())
        GTEST_SKIP() << mount.Skip();
    const std::string temp = mount.MountPoint();
    // room for a few kilobytes of headers: a file set aside first, the rest filled, the first freed
    const std::string gap = temp + "/gap";
    {
        const int fd = open(gap.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(8192, 'g');
        ASSERT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        // A file system may put off reserving space until data is flushed, so this makes sure the
        // 8 KiB are really taken before the filler claims the rest.
        ASSERT_EQ(fsync(fd), 0);
        close(fd);
    }
    {
        const int fd = open((temp + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(1 << 16, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        // Smaller writes use up what is left after a 64 KiB block no longer fits.
        const std::string small(512, 'f');
        while (write(fd, small.data(), small.size()) > 0) {
        }
        // Checked directly after the failed write, before another call can change errno. It proves
        // that the loop ended for lack of space.
        EXPECT_EQ(errno, ENOSPC);
        fsync(fd);
        close(fd);
    }
    ASSERT_EQ(unlink(gap.c_str()), 0);
    // Flushes the removal, so that the freed blocks are available to the spool.
    sync();

    testsupport::EnvGuard env("TMPDIR", temp);
    const std::string content = dir.WriteFile("content", "some bytes");
    std::vector<std::string> archives;
    // The spilling run comes first and the one in memory is its reference, so archives[0] is the
    // one that met the full folder.
    for (const size_t memory : {size_t{64}, size_t{0}}) {
        const std::string path = dir / ("a-" + std::to_string(memory) + ".zip");
        archives.push_back(path);
        ArchiveObject archive;
        archive.ArchiveSetDirectoryMemory(memory);
        ASSERT_TRUE(archive.ArchiveOpen(path, ArchiveOpenMode::create));
        archive.ArchiveSetTempFolder(temp, false);
        // Each header takes at least 81 bytes, 46 fixed and 35 or more of name, so 600 of them
        // need over 48,000 bytes against the 8,192 freed.
        for (int i = 0; i < 600; ++i) {
            archive.ArchiveAddFile(content, "folder-with-a-long-name/entry-" + std::to_string(i) + ".txt");
            // By entry 300 the headers have outgrown the freed space, so this removes one added
            // after the folder filled up.
            if (i == 300)
                archive.ArchiveRemoveEntry(archive.ArchiveGetEntryCount() - 1);
        }
        ArchiveEntryInfo info;
        // Entry 10 is among the earliest headers, written while there was still room, so it must
        // read back from the file after later writes failed.
        ASSERT_TRUE(archive.ArchiveGetEntryInfo(info, 10));
        EXPECT_EQ(info.m_name, "folder-with-a-long-name/entry-10.txt");
        EXPECT_EQ(info.m_uCrc32, Crc("some bytes"));
        archive.ArchiveClose();
    }
    EXPECT_TRUE(ReadBytes(archives[0]) == ReadBytes(archives[1]));
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", archives[0]}, &out), 0) << out.substr(0, 2000);
    EXPECT_NE(out.find("Files: 599"), std::string::npos) << out.substr(0, 2000);
}

}  // namespace
