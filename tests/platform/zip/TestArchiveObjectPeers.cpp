// The archive object's contract where 7z or unzip checks what it wrote: entries of files handed
// over open, refused names, removed last entries and mixed encryption.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <random>
#include <unistd.h>

#include "ZipTestSupport.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;

namespace {

// A file that opens but cannot be read is named with the system's reason, not only as the
// entry it was to become, and leaves nothing of that entry behind: handed over open with its first
// bytes already read, the failure comes past them. (Added by its path, /proc/self/mem is read up
// to the size its open saw, none.)
TEST(ArchiveObject, ReadFailureNamesTheFileOnDisk) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f.txt", "readable");
    ArchiveObject archive;
    archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create);
    ExclusiveReadFile opened;
    opened.fd.Reset(open("/proc/self/mem", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(opened.fd.IsOpen());
    opened.headBytes.fill('h');
    opened.headSize = kExclusiveReadHead;
    opened.mode = S_IFREG | 0600;
    opened.size = opened.version.size = 3 * kExclusiveReadHead;
    ArchiveAddInfo add;
    add.sourcePath = "/proc/self/mem";  // its first pages are never mapped
    add.nameInArchive = "memory.bin";
    add.openedSource = &opened;
    try {
        archive.ArchiveAddFileWithInfo(add);
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::fileError);
        const Error error = ArchiveError(e, "adding", "memory.bin");
        EXPECT_EQ(error.Action(), "reading");
        EXPECT_EQ(error.Path(), "/proc/self/mem");
        EXPECT_EQ(error.SystemCode(), EIO);
        EXPECT_EQ(error.Text(), "reading /proc/self/mem: " + std::string(strerror(EIO)));
        EXPECT_NE(std::string(e.what()).find(error.Text()), std::string::npos) << e.what();
    }
    archive.ArchiveAddFile(file, "after.txt");
    archive.ArchiveClose();
    archive.ArchiveOpen(dir / "a.zip");
    EXPECT_EQ(archive.ArchiveGetEntryCount(), 1u);
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", dir / "a.zip"}, &out), 0) << out;
    archive.ArchiveClose();
}

// A file handed over open by the open test, with its first bytes already read, makes the entry its
// path would: sizes about the test's read size and the parallel blocks, a file that does not shrink
// and is stored again, encrypted entries. Without encryption the two archives are the same bytes;
// encryption salts each entry, so there the entries must agree and read back the same.
TEST(ArchiveObject, AnOpenedFileMakesTheEntryItsPathWould) {
    testsupport::TempDir dir;
    std::string text;
    for (int line = 0; text.size() < 3 * 1024 * 1024 + 17; ++line)
        text += "line " + std::to_string(line) + " of a text that deflate shrinks\n";
    std::string noise(3 * kExclusiveReadHead, '\0');
    std::mt19937 random(7);
    for (char& c : noise)
        c = static_cast<char>(random());
    using enum ArchiveEncryption;
    struct Case {
        const char* name;
        std::string content;
        ArchiveEncryption encryption;
    };
    const size_t head = kExclusiveReadHead;
    const size_t block = 256 * 1024;  // a block of the parallel deflate
    const Case cases[] = {
        {"empty", "", none},
        {"small", text.substr(0, 100), none},
        {"head-1", text.substr(0, head - 1), none},
        {"head", text.substr(0, head), none},
        {"head+1", text.substr(0, head + 1), none},
        {"noise", noise, none},  // does not shrink: stored again from its first byte
        {"block", text.substr(0, block), none},
        {"block+1", text.substr(0, block + 1), none},
        {"large", text, none},
        {"small-zipcrypto", text.substr(0, 100), traditional},
        {"noise-aes", noise, aes256},
        {"large-aes", text, aes256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.WriteFile(std::string("src/") + c.name, c.content);
        const std::string after = dir.WriteFile("src/after.txt", "the next entry");
        std::string archives[2];
        for (const bool handedOver : {false, true}) {
            const std::string path = dir / (std::string(c.name) + (handedOver ? "-opened.zip" : "-path.zip"));
            archives[handedOver] = path;
            ArchiveObject archive;
            archive.ArchiveOpen(path, ArchiveOpenMode::create);
            if (c.encryption != none) {
                archive.ArchiveSetPassword("pw");
                archive.ArchiveSetEncryption(c.encryption);
            }
            ExclusiveReadStep step = ExclusiveReadStep::Open;
            ExclusiveReadFile opened;
            const Status passed = OpenExclusiveRead(file, opened, &step);
            ASSERT_TRUE(passed.Ok()) << passed.GetError().Text();
            ArchiveAddInfo add;
            add.sourcePath = file;
            add.nameInArchive = c.name;
            add.smartLevel = 7;
            add.openedSource = handedOver ? &opened : nullptr;
            ASSERT_TRUE(archive.ArchiveAddFileWithInfo(add));
            archive.ArchiveAddFile(after, "after.txt");
            archive.ArchiveClose();
            std::string out;
            EXPECT_EQ(RunProgram({"7z", "t", "-ppw", path}, &out), 0) << out;
        }
        if (c.encryption == none) {
            EXPECT_TRUE(ReadBytes(archives[0]) == ReadBytes(archives[1]));
            continue;
        }
        ArchiveEntryInfo entries[2];
        for (int i = 0; i < 2; ++i) {
            ArchiveObject reader;
            reader.ArchiveOpen(archives[i]);
            reader.ArchiveSetPassword("pw");
            ASSERT_TRUE(reader.ArchiveGetEntryInfo(entries[i], 0));
            ASSERT_TRUE(reader.ArchiveExtractEntry(0, dir / ("out" + std::to_string(i))));
            EXPECT_TRUE(dir.ReadFile("out" + std::to_string(i) + "/" + c.name) == c.content);
        }
        EXPECT_EQ(entries[1].m_uCrc32, entries[0].m_uCrc32);
        EXPECT_EQ(entries[1].m_method, entries[0].m_method);
        EXPECT_EQ(entries[1].m_uComprSize, entries[0].m_uComprSize);
        EXPECT_EQ(entries[1].m_uUncomprSize, c.content.size());
    }
}

// A file that grows after its open test is read as the open saw it, whatever its head held: its
// entry holds the bytes up to that size, a version the file had, and the add says it grew.
TEST(ArchiveObject, AnOpenedFileThatGrowsIsStoredAsItsOpenSawIt) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        size_t before;
    };
    const Case cases[] = {{"empty", 0}, {"short", 100}, {"head-1", kExclusiveReadHead - 1}, {"head", kExclusiveReadHead}};
    const std::string added = "added after the open test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.WriteFile(std::string("src/") + c.name, std::string(c.before, 'b'));
        ExclusiveReadStep step = ExclusiveReadStep::Open;
        ExclusiveReadFile opened;
        ASSERT_TRUE(OpenExclusiveRead(file, opened, &step).Ok());
        std::ofstream(file, std::ios::binary | std::ios::app) << added;
        const std::string path = dir / (std::string(c.name) + ".zip");
        ArchiveObject archive;
        archive.ArchiveOpen(path, ArchiveOpenMode::create);
        ArchiveAddInfo add;
        add.sourcePath = file;
        add.nameInArchive = c.name;
        add.openedSource = &opened;
        int cause = 0;
        std::optional<FileVersionRead> added;
        try {
            added = archive.ArchiveAddFileWithInfo(add);
        } catch (const CZipException& e) {
            cause = e.m_iCause;
        }
        EXPECT_EQ(cause, 0);
        ASSERT_TRUE(added.has_value());
        EXPECT_EQ(added->change, ReadChange::Grown);
        EXPECT_EQ(added->bytesRead, c.before);
        EXPECT_EQ(archive.ArchiveGetEntryCount(), 1u);
        archive.ArchiveClose();
        std::string out;
        EXPECT_EQ(RunProgram({"7z", "t", path}, &out), 0) << out;
        ArchiveObject reader;
        ASSERT_TRUE(reader.ArchiveOpen(path));
        ASSERT_TRUE(reader.ArchiveExtractEntry(0, dir / (std::string("out-") + c.name)));
        EXPECT_EQ(dir.ReadFile(std::string("out-") + c.name + "/" + c.name), std::string(c.before, 'b'));
    }
    // A short head that stopped before the size the test found (a file system that gave less than
    // asked) is not the whole file: the rest is read.
    std::string content(3000, 'q');
    content.replace(1000, 5, "later");
    const std::string file = dir.WriteFile("src/cut", content);
    ExclusiveReadStep step = ExclusiveReadStep::Open;
    ExclusiveReadFile opened;
    ASSERT_TRUE(OpenExclusiveRead(file, opened, &step).Ok());
    opened.headSize = 1000;
    ArchiveObject archive;
    archive.ArchiveOpen(dir / "cut.zip", ArchiveOpenMode::create);
    ArchiveAddInfo add;
    add.sourcePath = file;
    add.nameInArchive = "cut";
    add.openedSource = &opened;
    ASSERT_TRUE(archive.ArchiveAddFileWithInfo(add));
    archive.ArchiveClose();
    std::string out;
    EXPECT_EQ(RunProgram({"unzip", "-p", dir / "cut.zip", "cut"}, &out), 0);
    EXPECT_TRUE(out == content) << out.size();
}

// A header holds a name of at most 65,535 bytes; a longer one must not be cut short.
TEST(ArchiveObject, NameTooLongForAHeaderIsRefused) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f", "x");
    ArchiveObject archive;
    archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create);
    archive.ArchiveAddFile(file, std::string(65535, 'n'));
    EXPECT_THROW(archive.ArchiveAddFile(file, std::string(65536, 'n')), CZipException);
    archive.ArchiveAddFile(file, "after.txt");
    archive.ArchiveClose();
    archive.ArchiveOpen(dir / "a.zip");
    EXPECT_EQ(archive.ArchiveGetEntryCount(), 2u);
    EXPECT_TRUE(archive.ArchiveTestEntry(1));
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", dir / "a.zip"}, &out), 0) << out;
}

TEST(ArchiveObject, RemoveLastEntryAndCloseModes) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f.txt", std::string(100000, 'a'));
    {
        ArchiveObject archive;
        archive.ArchiveOpen(dir / "removed.zip", ArchiveOpenMode::create);
        archive.ArchiveAddFile(file, "keep.txt");
        archive.ArchiveAddFile(file, "drop.txt");
        EXPECT_THROW(archive.ArchiveRemoveEntry(0), CZipException);
        archive.ArchiveRemoveEntry(1);
        archive.ArchiveAddFile(file, "after.txt");
        archive.ArchiveClose();
    }
    {
        ArchiveObject archive;
        archive.ArchiveOpen(dir / "dropped.zip", ArchiveOpenMode::create);
        archive.ArchiveAddFile(file, "x.txt");
        archive.ArchiveClose(ArchiveCloseMode::afterException);
    }
    {
        ArchiveObject archive;
        archive.ArchiveOpen(dir / "failed.zip", ArchiveOpenMode::create);
        archive.ArchiveAddFile(file, "x.txt");
        EXPECT_THROW(archive.ArchiveAddFile(dir / "missing", "missing.txt"), CZipException);
        EXPECT_TRUE(archive.ArchiveCloseNewEntry(true));
        archive.ArchiveClose(ArchiveCloseMode::afterFailure);
    }
    ArchiveObject reader;
    reader.ArchiveOpen(dir / "removed.zip");
    ASSERT_EQ(reader.ArchiveGetEntryCount(), 2u);
    EXPECT_EQ(reader.ArchiveFindEntry("after.txt"), 1);
    EXPECT_TRUE(reader.ArchiveTestEntry(1));
    reader.ArchiveClose();
    EXPECT_THROW(reader.ArchiveOpen(dir / "dropped.zip"), CZipException);  // no central directory
    reader.ArchiveOpen(dir / "failed.zip");
    EXPECT_EQ(reader.ArchiveGetEntryCount(), 1u);
    EXPECT_TRUE(reader.ArchiveTestEntry(0));
    EXPECT_EQ(RunProgram({"7z", "t", dir / "removed.zip"}), 0);
}

TEST(ArchiveObject, EncryptionSwitchesBetweenEntriesOfOneArchive) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f.txt", std::string(50000, 'e'));
    ArchiveObject archive;
    archive.ArchiveOpen(dir / "mixed.zip", ArchiveOpenMode::create);
    using enum ArchiveEncryption;
    const ArchiveEncryption methods[] = {aes256, none, traditional};
    archive.ArchiveSetPassword("pw");
    for (ArchiveEncryption method : methods) {
        EXPECT_TRUE(archive.ArchiveSetEncryption(method));
        archive.ArchiveAddFile(file, "e" + std::to_string(static_cast<int>(method)));
    }
    EXPECT_FALSE(archive.ArchiveSetEncryption(static_cast<ArchiveEncryption>(7)));
    archive.ArchiveSetPassword("");  // a password cleared: no encryption whatever the method
    archive.ArchiveAddFile(file, "cleared");
    archive.ArchiveClose();

    archive.ArchiveOpen(dir / "mixed.zip");
    ArchiveEntryInfo info;
    std::vector<ArchiveEncryption> found;
    for (uint64_t i = 0; archive.ArchiveGetEntryInfo(info, i); ++i)
        found.push_back(info.m_encryptionMethod);
    EXPECT_EQ(found, (std::vector<ArchiveEncryption>{aes256, none, traditional, none}));
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", "-ppw", dir / "mixed.zip"}, &out), 0) << out;
}

}  // namespace
