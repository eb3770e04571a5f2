// Damaged and wrongly opened archives: each gives its cause, never a crash, and writes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// One archive (store, deflate, AES and traditional entries) to damage.
std::string GoodArchive(const testsupport::TempDir& dir) {
    // 6,006 bytes with a marker in the middle, which the stored entry keeps readable so that a
    // test can find and change it.
    const std::string plain = dir.WriteFile("src/plain.txt", std::string(3000, 'p') + "MIDDLE" + std::string(3000, 'q'));
    const std::string text = dir.WriteFile("src/text.txt", std::string(100000, 't'));
    ArchiveObject archive;
    archive.ArchiveOpen(dir / "good.zip", ArchiveOpenMode::create);
    // Added before a password is set, so it stays unencrypted. The order of the adds fixes the
    // indexes the tests use: 0 stored, 1 AES, 2 traditional.
    archive.ArchiveAddFile(plain, "stored.txt", 0);
    archive.ArchiveSetPassword("right");
    archive.ArchiveSetEncryption(ArchiveEncryption::aes256);
    archive.ArchiveAddFile(plain, "aes.txt", 0);
    archive.ArchiveSetEncryption(ArchiveEncryption::traditional);
    archive.ArchiveAddFile(text, "traditional.txt");
    archive.ArchiveClose();
    return dir / "good.zip";
}

TEST(ArchiveDamage, WrongOrMissingPasswordIsCause112AndWritesNothing) {
    testsupport::TempDir dir;
    ArchiveObject reader;
    reader.ArchiveOpen(GoodArchive(dir));
    for (const char* password : {"", "wrong", "Right", "right "}) {
        reader.ArchiveSetPassword(password);
        // Entry 0 is left out: it has no encryption, so no password can be wrong for it.
        for (uint64_t i : {1, 2}) {
            EXPECT_EQ(CauseOf([&] { reader.ArchiveTestEntry(i); }), CZipException::badPassword) << password << i;
            EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(i, dir / "out"); }), CZipException::badPassword);
        }
    }
    // A refused extraction may or may not have made the folder; both pass, as long as no file is
    // in it.
    EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out"));
    // The same reader goes on after the refusals, so a wrong password must not spoil it for the
    // right one.
    reader.ArchiveSetPassword("right");
    EXPECT_TRUE(reader.ArchiveTestEntry(1));
    EXPECT_TRUE(reader.ArchiveTestEntry(2));
}

TEST(ArchiveDamage, ChangedDataIsCause102AndLeavesNoFile) {
    testsupport::TempDir dir;
    const std::string path = GoodArchive(dir);
    std::string bytes = ReadBytes(path);
    bytes[bytes.find("MIDDLE")] = 'm';  // inside the stored entry
    // The first match is the name in the entry's local header, ahead of the central directory. The
    // sum lands 136 bytes past its start, 100 into the encrypted data: salt and verifier stay
    // whole, so the password is still accepted and only the check of the data can fail.
    const size_t aesData = bytes.find("aes.txt") + 7 + 11 + 16 + 2 + 100;  // past header, extras, salt, verifier
    bytes[aesData] ^= 0x40;
    WriteBytes(path, bytes);

    ArchiveObject reader;
    reader.ArchiveOpen(path);
    reader.ArchiveSetPassword("right");
    EXPECT_EQ(CauseOf([&] { reader.ArchiveTestEntry(0); }), CZipException::badCrc);
    EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(0, dir / "out"); }), CZipException::badCrc);
    EXPECT_EQ(CauseOf([&] { reader.ArchiveTestEntry(1); }), CZipException::badCrc);
    // Both changes keep the file's length, so the offsets still hold and the untouched entry reads
    // as before.
    EXPECT_TRUE(reader.ArchiveTestEntry(2));
    // is_empty throws for a missing path, so here the extraction must have made the folder and
    // left nothing in it.
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST(ArchiveDamage, TruncatedArchiveIsNoArchive) {
    testsupport::TempDir dir;
    const std::string bytes = ReadBytes(GoodArchive(dir));
    // An end of central directory record takes at least 22 bytes: 21 is one too few, and ten bytes
    // off the end cut into it.
    for (size_t keep : {bytes.size() - 10, bytes.size() / 2, size_t(21), size_t(0)}) {
        WriteBytes(dir / "cut.zip", bytes.substr(0, keep));
        ArchiveObject reader;
        EXPECT_EQ(CauseOf([&] { reader.ArchiveOpen(dir / "cut.zip"); }), CZipException::badZipFile) << keep;
        EXPECT_TRUE(reader.IsClosed());
    }
}

// The listing holds a descriptor of its own while it runs; it is in both counts, so comparing them
// cancels it.
size_t OpenDescriptors() {
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Every refused open gives its file descriptor back.
TEST(ArchiveDamage, RefusedOpensLeaveNoDescriptorOpen) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "folder.zip");
    // Nothing ever writes to this FIFO, so an open that waited for a writer would hang the test.
    ASSERT_EQ(mkfifo((dir / "fifo.zip").c_str(), 0644), 0);
    const std::string text = dir.WriteFile("text.zip", std::string(5000, 'x'));
    const size_t before = OpenDescriptors();
    for (const std::string& path : {dir / "folder.zip", dir / "fifo.zip", text}) {
        ArchiveObject reader;
        EXPECT_NE(CauseOf([&] { reader.ArchiveOpen(path); }), 0) << path;
    }
    // Each reader is destroyed at the end of its round, so this counts what is left after its
    // destructor too.
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
