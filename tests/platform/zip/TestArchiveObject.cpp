// The archive object's own contract: what is written reads back the same, with names, times,
// modes and attributes; the add, remove, close and callback behaviour the backup run and the
// restore rely on.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <tuple>

#include "ZipTestSupport.h"
#include "platform/core/TempFiles.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/KilledSave.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// Each method with each encryption: every file comes back byte for byte and tests clean.
class ArchiveRoundTrip : public ::testing::TestWithParam<std::tuple<ArchiveCompression, ArchiveEncryption>> {};

// The tree goes through the whole path for one pair of method and encryption: written to disk,
// archived, then listed, tested and extracted by a second object that knows only the archive file
// and the password.
TEST_P(ArchiveRoundTrip, WrittenEntriesReadBackIdentical) {
    const auto [method, encryption] = GetParam();
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    WriteArchive(dir / "a.zip", dir / "src", tree, method, encryption, "s3cret");

    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip"));
    ASSERT_EQ(archive.ArchiveGetEntryCount(), tree.size());
    // The password is set for the unencrypted runs as well, so those also show that a password
    // does not get in the way of reading plain entries.
    archive.ArchiveSetPassword("s3cret");
    for (uint64_t i = 0; i < archive.ArchiveGetEntryCount(); ++i) {
        ArchiveEntryInfo info;
        ASSERT_TRUE(archive.ArchiveGetEntryInfo(info, i));
        EXPECT_EQ(info.m_encryptionMethod, encryption)
            << info.GetName();
        EXPECT_EQ(info.IsEncrypted(), encryption != ArchiveEncryption::none);
        // The lookup by stored name doubles as a check of the name: at() throws for a name the
        // tree does not hold, which fails the test.
        EXPECT_EQ(info.m_uUncomprSize, tree.at(info.GetName()).size());
        EXPECT_TRUE(archive.ArchiveTestEntry(i));
        EXPECT_TRUE(archive.ArchiveExtractEntry(i, dir / "out"));
    }
    // Comparing whole trees catches what the loop cannot, such as wrong bytes or a file extracted
    // under another path.
    EXPECT_EQ(ReadTree(dir / "out"), tree);
}

// Combine pairs three methods with three encryptions, so the test runs nine times, each run named
// by MethodAndCipherName.
INSTANTIATE_TEST_SUITE_P(AllMethods, ArchiveRoundTrip,
                         ::testing::Combine(::testing::Values(ArchiveCompression::store, ArchiveCompression::deflate,
                                                              ArchiveCompression::bzip2),
                                            ::testing::Values(ArchiveEncryption::none, ArchiveEncryption::traditional,
                                                              ArchiveEncryption::aes256)),
                         MethodAndCipherName());

// Three entries cover the sources of the metadata: a dot file with a set time and mode, a file
// without write permission, and one whose time and attributes are given by the caller instead of
// being taken from disk.
TEST(ArchiveObject, RecordsTimeModeAttributesAndUtf8Names) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("src/.hidden", "data data data data");
    // The mode is set explicitly because the one a file is created with depends on the umask of
    // whoever runs the tests.
    chmod(file.c_str(), 0640);
    const std::string readOnly = dir.WriteFile("src/ro.txt", "read only");
    chmod(readOnly.c_str(), 0444);
    // The first element is the access time, left as it is; the second is the modification time.
    // The classic ZIP time field counts in steps of two seconds, so an odd value comes back only
    // if the exact time is stored as well.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000001, 0}};  // an odd second
    utimensat(AT_FDCWD, file.c_str(), times, 0);

    ArchiveObject archive;
    archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create);
    archive.ArchiveAddFile(file, "d\xc3\xadr/.hidden");
    archive.ArchiveAddFile(readOnly, "ro.txt");
    ArchiveAddInfo given;
    given.sourcePath = readOnly;
    given.nameInArchive = "given.txt";
    given.modificationTime = 1600000003;
    given.attributes = 0x21;
    archive.ArchiveAddFileWithInfo(given);
    archive.ArchiveClose();

    ArchiveObject reader;
    reader.ArchiveOpen(dir / "a.zip");
    ArchiveEntryInfo info;
    ASSERT_TRUE(reader.ArchiveGetEntryInfo(info, 0));
    EXPECT_EQ(info.GetName(), "d\xc3\xadr/.hidden");
    // This bit of the ZIP flags marks the name as UTF-8. Without it other readers may take the two
    // bytes of the accented letter for two characters of an older code page.
    EXPECT_TRUE(info.m_uFlag & 0x800);
    EXPECT_EQ(info.m_tModificationTime, 1700000001);
    // The mask keeps the permission bits and drops the file type bits that a Unix mode also
    // carries.
    EXPECT_EQ(info.m_uUnixMode & 07777, 0640u);
    // The attributes follow from the file: the dot name gives 0x22 here, while the 0444 file below
    // gives 0x21.
    EXPECT_EQ(info.GetAttributes(), 0x22u);
    ASSERT_TRUE(reader.ArchiveGetEntryInfo(info, 1));
    EXPECT_EQ(info.GetAttributes(), 0x21u);
    ASSERT_TRUE(reader.ArchiveGetEntryInfo(info, 2));
    EXPECT_EQ(info.m_tModificationTime, 1600000003);
    EXPECT_EQ(info.GetAttributes(), 0x21u);

    // The same time and mode must also reach the disk, not just the entry info, and the folder in
    // the stored name must be created.
    reader.ArchiveExtractEntry(0, dir / "out");
    struct stat st {};
    ASSERT_EQ(stat((dir / "out/d\xc3\xadr/.hidden").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1700000001);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Two names that differ only in the case of one letter show which entry a lookup picks. The
// results are indexes in the order of adding, and -1 means no match.
TEST(ArchiveObject, FindEntryComparesExactlyAndByFileName) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f", "x");
    ArchiveObject archive;
    archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create);
    archive.ArchiveAddFile(file, "Root/Sub/File.txt");
    archive.ArchiveAddFile(file, "Root/Sub/file.txt");
    archive.ArchiveAddFile(file, "LastFilesList.lst");
    archive.ArchiveClose();

    archive.ArchiveOpen(dir / "a.zip");
    // Although the insensitive mode is asked for, the match is exact: this finds index 1 and not
    // the File.txt at index 0, and the all-lowercase list name further down finds nothing.
    EXPECT_EQ(archive.ArchiveFindEntry("Root/Sub/file.txt", ArchiveCaseMode::insensitive), 1);
    EXPECT_EQ(archive.ArchiveFindEntry("Root/Sub/File.txt", ArchiveCaseMode::insensitive), 0);
    EXPECT_EQ(archive.ArchiveFindEntry("LastFilesList.lst", ArchiveCaseMode::insensitive), 2);
    EXPECT_EQ(archive.ArchiveFindEntry("lastfileslist.lst", ArchiveCaseMode::insensitive), -1);
    // The last argument compares only the part after the final slash, so a bare file name finds
    // the entry in its folder. Without it, a folder name such as Sub matches no entry.
    EXPECT_EQ(archive.ArchiveFindEntry("file.txt", ArchiveCaseMode::insensitive, true), 1);
    EXPECT_EQ(archive.ArchiveFindEntry("Sub", ArchiveCaseMode::insensitive), -1);
}

TEST(ArchiveObject, ExtractDropsPathRenamesAndOverwrites) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("src/x.txt", "new content");
    ArchiveObject archive;
    archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create);
    archive.ArchiveAddFile(file, "a/b/x.txt");
    archive.ArchiveClose();

    archive.ArchiveOpen(dir / "a.zip");
    // The old content is longer than the new on purpose: writing over it without cutting the file
    // would leave its tail behind the new text.
    dir.WriteFile("out/x.txt", "old content that is longer");
    EXPECT_TRUE(archive.ArchiveExtractEntry(0, dir / "out", false));
    EXPECT_EQ(dir.ReadFile("out/x.txt"), "new content");
    // A given name replaces the whole stored path a/b/x.txt, and the folders it contains are
    // created under the target.
    EXPECT_TRUE(archive.ArchiveExtractEntry(0, dir / "out", true, "renamed/y.txt"));
    EXPECT_EQ(dir.ReadFile("out/renamed/y.txt"), "new content");
    EXPECT_TRUE(archive.ArchiveExtractEntry(0, dir / "out", true));
    EXPECT_EQ(dir.ReadFile("out/a/b/x.txt"), "new content");
    const std::string longest(255, 'l');  // no room for a temporary suffix
    EXPECT_TRUE(archive.ArchiveExtractEntry(0, dir / "out", true, longest));
    EXPECT_EQ(dir.ReadFile("out/" + longest), "new content");
    // The archive has one entry, so index 1 is just past the end. Both calls answer false for it
    // rather than throwing.
    EXPECT_FALSE(archive.ArchiveExtractEntry(1, dir / "out"));
    EXPECT_FALSE(archive.ArchiveTestEntry(1));
    // only the four files: no temporary file left behind
    EXPECT_EQ(ReadTree(dir / "out").size(), 4u);
}

// An extraction killed before its file was named leaves nothing in the folder (the file is made
// without a name, which goes with the process), and the next extraction writes it whole.
TEST(ArchiveObject, AKilledExtractionLeavesNothingAndTheNextOneWritesTheFile) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("src/big.bin", std::string(1 << 20, 'b'));
    ArchiveObject archive;
    archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create);
    archive.ArchiveAddFile(file, "big.bin");
    archive.ArchiveClose();
    fs::create_directories(dir / "out");
    const auto leftovers = [&] {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir / "out"))
            count += IsTempFileName(entry.path().filename());
        return count;
    };

    // The save is killed in a process of its own, so the reader is opened inside the lambda and
    // nothing of its state reaches the checks below.
    ASSERT_TRUE(testsupport::KillSaveBeforeRename([&] {
        ArchiveObject reader;
        if (reader.ArchiveOpen(dir / "a.zip"))
            reader.ArchiveExtractEntry(0, dir / "out");
    }));
    EXPECT_FALSE(fs::exists(dir / "out/big.bin"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));

    // The next extraction also runs in a child process. It leaves through _exit, so the child runs
    // no destructors of the test's objects, among them its copy of the TempDir, and its result
    // comes back as the exit code.
    const pid_t next = fork();
    if (next == 0) {
        ArchiveObject reader;
        _exit(reader.ArchiveOpen(dir / "a.zip") && reader.ArchiveExtractEntry(0, dir / "out") ? 0 : 1);
    }
    int status = 0;
    waitpid(next, &status, 0);
    // WIFEXITED comes first because the exit code means something only if the child ended by
    // itself and not by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadBytes(dir / "out/big.bin").size(), size_t{1} << 20);
    EXPECT_EQ(leftovers(), 0u);
}

// The last two arguments of each add are the level and the smart level. Random bytes with smart
// level 7 end up stored, while with smart level 0 they stay deflated though nothing is gained.
// Level 0 stores even text that would shrink, and level 9 deflates it.
TEST(ArchiveObject, SmartLevelStoresWhatDoesNotShrinkAndLevelZeroStores) {
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    ArchiveObject archive;
    archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create);
    archive.ArchiveSetPassword("pw");
    archive.ArchiveSetEncryption(ArchiveEncryption::aes256);
    archive.ArchiveAddFile(dir / "src/random.bin", "smart-random", -1, 7);
    archive.ArchiveAddFile(dir / "src/random.bin", "plain-random", -1, 0);
    archive.ArchiveAddFile(dir / "src/text.txt", "level0-text", 0, 7);
    archive.ArchiveAddFile(dir / "src/text.txt", "level9-text", 9, 7);
    archive.ArchiveClose();

    archive.ArchiveOpen(dir / "a.zip");
    std::vector<ArchiveCompression> methods;
    ArchiveEntryInfo info;
    // The loop has no count: ArchiveGetEntryInfo returns false past the last entry, which ends it.
    // The methods are therefore in the order of the four adds.
    for (uint64_t i = 0; archive.ArchiveGetEntryInfo(info, i); ++i)
        methods.push_back(info.m_method);
    using enum ArchiveCompression;
    EXPECT_EQ(methods, (std::vector<ArchiveCompression>{store, deflate, store, deflate}));
}

// Opening a FIFO for reading normally blocks until a writer appears, and there is none here. A
// plain open would hang the test instead of failing it, both for the archive itself and for a file
// to add.
TEST(ArchiveObject, SpecialFilesAreRefusedWithoutWaiting) {
    testsupport::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ArchiveObject archive;
    EXPECT_THROW(archive.ArchiveOpen(dir / "fifo"), CZipException);
    archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create);
    try {
        archive.ArchiveAddFile(dir / "fifo", "fifo");
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::fileError);
    }
    // The refused file must not spoil the archive: closing it afterwards has to work without an
    // exception.
    archive.ArchiveClose();
}

TEST(ArchiveObject, OpenRefusesWhileOpenAndRaisesForNonArchives) {
    testsupport::TempDir dir;
    // A readable file of 5000 equal bytes has no ZIP structure at all, so the cause must be
    // badZipFile and not a file error.
    const std::string text = dir.WriteFile("not.zip", std::string(5000, 'x'));
    ArchiveObject archive;
    try {
        archive.ArchiveOpen(text);
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::badZipFile);
    }
    EXPECT_THROW(archive.ArchiveOpen(dir / "missing.zip"), CZipException);
    // Two failed opens have left the object closed, so it can be used again. The open after it
    // meets an object already in use and returns false instead of throwing.
    EXPECT_TRUE(archive.ArchiveOpen(dir / "new.zip", ArchiveOpenMode::create));
    EXPECT_FALSE(archive.ArchiveOpen(dir / "other.zip", ArchiveOpenMode::create));
    archive.ArchiveClose();
    archive.ArchiveClose();  // closing twice does nothing
    // An archive closed without entries is still valid and opens with a count of zero.
    EXPECT_TRUE(archive.ArchiveOpen(dir / "new.zip"));
    EXPECT_EQ(archive.ArchiveGetEntryCount(), 0u);
}

// Records what the layer reports, and stops after a given number of calls.
class RecordingCallback : public ArchiveActionCallback {
public:
    void Init(const std::string& name, const std::string& path) override {
        ArchiveActionCallback::Init(name, path);
        events.push_back("init " + name + " " + std::to_string(m_iType));
    }
    void OnBegin(uint64_t total) override {
        ArchiveActionCallback::OnBegin(total);
        events.push_back("total " + std::to_string(total));
    }
    bool OnProgress(uint64_t amount) override {
        ArchiveActionCallback::OnProgress(amount);
        amounts.push_back(amount);
        // Returning false asks for a stop. Calls are counted from 1 and never reset, so the
        // default of -1 is never met, and a test sets stopAfter to calls + 1 to stop at the very
        // next report.
        return ++calls != stopAfter;
    }
    void CallbackEnd() override { events.push_back("end"); }

    std::vector<std::string> events;
    std::vector<uint64_t> amounts;
    int calls = 0;
    int stopAfter = -1;
};

// One callback serves three archive objects in turn and is declared before them, so it outlives
// each pointer they hold to it. The stops are tried while adding, closing and testing.
TEST(ArchiveObject, ProgressCallbackReportsEvery64BuffersAndStops) {
    testsupport::TempDir dir;
    // The size is 409607 bytes, or 101 reads of 4096 with the last one short. The first report
    // comes after 64 reads, 262144 bytes, and the second gives the remaining 147463, so amounts
    // are steps and not running totals.
    const std::string file = dir.WriteFile("big.txt", std::string(100 * 4096 + 7, 'z'));
    RecordingCallback callback;
    ArchiveObject archive;
    archive.ArchiveSetProgressCallback(&callback, cbAll);
    archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create);
    archive.ArchiveAddFile(file, "big.txt", -1, 7, 4096);
    EXPECT_EQ(callback.events,
              (std::vector<std::string>{"init big.txt 1", "total 409607", "end"}));
    EXPECT_EQ(callback.amounts, (std::vector<uint64_t>{64 * 4096, 36 * 4096 + 7}));

    // The next report falls after the first 64 reads of stopped.txt, so the add is interrupted
    // with part of the entry already processed.
    callback.stopAfter = callback.calls + 1;
    try {
        archive.ArchiveAddFile(file, "stopped.txt", -1, 7, 4096);
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::abortedSafely);
        EXPECT_EQ(ArchiveErrorText(e.m_iCause), "Action aborted safely.");
    }
    // Clearing drops the events of the stopped add, leaving only those of the close. Its total of
    // 1 shows that the directory holds big.txt alone and the stopped entry is gone.
    callback.events.clear();
    archive.ArchiveClose();
    EXPECT_EQ(callback.events, (std::vector<std::string>{"init  128", "total 1", "end"}));

    // a stop while the central directory is written takes effect once it is complete: the archive
    // stays whole and the stop is reported as safe (106), which the run counts as a cancel
    ArchiveObject stopped;
    stopped.ArchiveSetProgressCallback(&callback, cbAll);
    stopped.ArchiveOpen(dir / "stopped.zip", ArchiveOpenMode::create);
    stopped.ArchiveAddFile(file, "x.txt");
    callback.stopAfter = callback.calls + 1;
    try {
        stopped.ArchiveClose();
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::abortedSafely);
    }
    // The close threw, yet the object must count as closed, and the file must open with its one
    // entry intact.
    EXPECT_TRUE(stopped.IsClosed());
    {
        ArchiveObject check;
        check.ArchiveOpen(dir / "stopped.zip");
        EXPECT_EQ(check.ArchiveGetEntryCount(), 1u);
        EXPECT_TRUE(check.ArchiveTestEntry(0, 4096));
    }

    ArchiveObject reader;
    reader.ArchiveOpen(dir / "a.zip");
    EXPECT_EQ(reader.ArchiveGetEntryCount(), 1u);
    reader.ArchiveSetProgressCallback(&callback, cbTest);
    // The stop is armed before the extraction, but the mask names only testing. The extraction
    // makes no report and finishes, as the size check at the end confirms, and the stop hits the
    // test after it.
    callback.stopAfter = callback.calls + 1;
    try {
        reader.ArchiveExtractEntry(0, dir / "out", true, "", 4096);  // extract is outside the mask
        reader.ArchiveTestEntry(0, 4096);
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::abortedSafely);
    }
    EXPECT_EQ(dir.ReadFile("out/big.txt").size(), 409607u);
}

TEST(ArchiveObject, ErrorTextsOfTheCauses) {
    EXPECT_EQ(ArchiveErrorText(104), "Volume change aborted in a segmented archive.");
    EXPECT_EQ(ArchiveErrorText(105), "Action aborted.");
    EXPECT_EQ(ArchiveErrorText(106), "Action aborted safely.");
    EXPECT_FALSE(ArchiveErrorText(102).empty());
    EXPECT_FALSE(ArchiveErrorText(112).empty());
    // An exception that carries a file name adds it in parentheses after the text of its cause.
    EXPECT_EQ(ArchiveErrorText(CZipException(112, "a.txt")), ArchiveErrorText(112) + " (a.txt)");
    // a failure on no file of its own is told as what the caller was doing
    EXPECT_EQ(ArchiveError(CZipException(112, "a.txt"), "extracting", "/b/c.zip").Text(),
              "extracting /b/c.zip: " + ArchiveErrorText(112) + " (a.txt)");
}

}  // namespace
