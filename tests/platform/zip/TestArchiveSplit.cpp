// Split archives: the volumes' names, the volume callback asked for every volume, refused and
// missing volumes, and volumes private to their owner.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "SplitArchives.h"
#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// The names of the volumes, as the volume callback numbers them.
TEST(SplitArchive, VolumeNames) {
    // Number 0 stands for the last volume, which bears the archive's own name; the others are
    // padded to two digits and simply grow to three from 100 on.
    const std::pair<uint32_t, const char*> exts[] = {{0, ".zip"},  {1, ".z01"},   {9, ".z09"},  {10, ".z10"},
                                                     {99, ".z99"}, {100, ".z100"}, {250, ".z250"}};
    for (const auto& [volume, ext] : exts)
        EXPECT_EQ(ArchiveSplitExt(volume), ext) << volume;
    EXPECT_EQ(ArchiveSplitVolumePath("/t/backup.zip", 0), "/t/backup.zip");
    EXPECT_EQ(ArchiveSplitVolumePath("/t/backup.zip", 3), "/t/backup.z03");
    // Only a dot inside the file name starts an extension to replace: the dot in the folder "t.d"
    // and the leading dot of ".backup" do not count, so there the volume's extension is appended.
    EXPECT_EQ(ArchiveSplitVolumePath("/t.d/backup", 100), "/t.d/backup.z100");
    EXPECT_EQ(ArchiveSplitVolumePath("/t/.backup", 1), "/t/.backup.z01");
}

// A zip local header is 30 bytes plus the name, here 45 characters, so at least 75 bytes must fit
// a 40-byte volume. The size is accepted at the open and fails only when the entry is added.
TEST(SplitArchive, VolumeSmallerThanAHeaderIsAClearError) {
    testsupport::TempDir dir;
    dir.WriteFile("a-rather-long-file-name-for-a-tiny-volume.txt", "content");
    ArchiveObject writer;
    ASSERT_TRUE(writer.ArchiveOpen(dir / "tiny.zip", ArchiveOpenMode::createVolumes, 40, 0));
    try {
        writer.ArchiveAddFile(dir / "a-rather-long-file-name-for-a-tiny-volume.txt", "a-rather-long-file-name-for-a-tiny-volume.txt");
        FAIL() << "a header larger than the volume was written";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::generic) << e.what();
        // The match is on the message's wording, so rewording that text means changing this line
        // too.
        EXPECT_NE(std::string(e.what()).find("no puede contener un registro"), std::string::npos) << e.what();
    }
    writer.ArchiveClose(ArchiveCloseMode::afterException);
    // A volume size of zero, unlike 40, is already refused by the open.
    EXPECT_THROW(ArchiveObject().ArchiveOpen(dir / "none.zip", ArchiveOpenMode::createVolumes, 0, 0), CZipException);
}

TEST(SplitArchive, RefusedVolumeRaisesCause104) {
    testsupport::TempDir dir;
    const Tree tree = {{"big.bin", SampleTree().at("random.bin")}};
    WriteTree(dir / "src", tree);
    // Grants volume 2 and refuses volume 3; the one entry is large enough to get that far by
    // itself.
    ScriptedVolumes refuse([](const ScriptedVolumes::Request& r) { return r.volume < 3; });
    ArchiveObject writer;
    writer.ArchiveSetVolumeCallback(&refuse, 3);
    writer.ArchiveOpen(dir / "refused.zip", ArchiveOpenMode::createVolumes, kVolume, 0);
    try {
        writer.ArchiveAddFile(dir / "src/big.bin", "big.bin", 0);
        FAIL() << "the refused volume was written";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::aborted);
        EXPECT_EQ(ArchiveErrorText(e.m_iCause), "Volume change aborted in a segmented archive.");
    }
    writer.ArchiveClose(ArchiveCloseMode::afterException);
    // Volume 1 is begun without a question, so the requests are 2 and 3. Counting after the close
    // also shows that neither the refusal nor the close led to another question.
    ASSERT_EQ(refuse.requests.size(), 2u);
    EXPECT_EQ(refuse.requests.back().volume, 3u);
}

// Reading asks for a volume that is not at hand and goes on once it is there.
TEST(SplitArchive, MissingVolumeIsAskedForWhileReading) {
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    const std::string archive = dir / "asked.zip";
    WriteSplit(archive, dir / "src", tree, kVolume, 0, ArchiveEncryption::none);
    // The list starts with volume 1, so index 1 is the volume the callback knows as number 2.
    const std::string second = VolumeFiles(archive)[1];
    fs::rename(second, dir / "elsewhere");

    ScriptedVolumes bringBack([&](const ScriptedVolumes::Request& r) {
        if (r.volume == 2)
            fs::rename(dir / "elsewhere", second);
        return true;
    });
    EXPECT_EQ(ReadBack(archive, dir / "out", "", &bringBack), tree);
    // Volumes found at their place are opened without asking; only the one moved away causes a
    // request.
    ASSERT_EQ(bringBack.requests.size(), 1u);
    EXPECT_EQ(bringBack.requests[0].code, ArchiveVolumeCode::forReading);
    // A read request carries this value where a write request carries the size of the next volume.
    EXPECT_EQ(bringBack.requests[0].value, UINT64_MAX);

    fs::rename(second, dir / "elsewhere");
    ScriptedVolumes refuse([](const ScriptedVolumes::Request&) { return false; });
    ArchiveObject reader;
    reader.ArchiveSetVolumeCallback(&refuse, 3);
    reader.ArchiveOpen(archive);
    int aborted = 0;
    // The same reader goes on after each refusal, so an aborted entry must not spoil the ones
    // after it. Entries that do not touch volume 2 may pass, hence only a lower bound on the
    // count.
    for (uint64_t i = 0; i < reader.ArchiveGetEntryCount(); ++i) {
        try {
            reader.ArchiveTestEntry(i);
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::aborted);
            ++aborted;
        }
    }
    EXPECT_GT(aborted, 0);
}

// The last volume cannot take the archive's name (a folder is in the way): a normal close
// throws, a close after a failure does not, and GetError keeps why.
TEST(SplitArchive, LastVolumeThatCannotBeNamedIsReported) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("a.txt", "content");
    for (ArchiveCloseMode mode : {ArchiveCloseMode::normal, ArchiveCloseMode::afterFailure}) {
        // The mode's number keeps the two rounds apart, as the folder made in the first still
        // blocks its name.
        const std::string archive = dir / ("blocked" + std::to_string(static_cast<int>(mode)) + ".zip");
        ArchiveObject writer;
        writer.ArchiveOpen(archive, ArchiveOpenMode::createVolumes, kVolume, 0);
        writer.ArchiveAddFile(file, "a.txt");
        // The folder can be made this late because the volume being written is called .z01 until
        // the close renames it to the archive's name. Renaming a file onto a folder fails with
        // EISDIR, which is checked below.
        fs::create_directory(archive);
        Error error;
        if (mode == ArchiveCloseMode::normal) {
            try {
                writer.ArchiveClose(mode);
                ADD_FAILURE() << "no exception";
            } catch (const CZipException& e) {
                EXPECT_EQ(e.m_iCause, CZipException::fileError);
                // Turns the exception into the same Error that GetError gives in the other branch,
                // so both modes share the checks below.
                error = ArchiveError(e, "closing", archive);
            }
        } else {
            writer.ArchiveClose(mode);
            error = writer.GetError();
        }
        // The writer counts as closed even though the close failed.
        EXPECT_TRUE(writer.IsClosed());
        EXPECT_EQ(error.Path(), archive);
        EXPECT_EQ(error.SystemCode(), EISDIR) << error.Text();
        EXPECT_NE(error.Action().find(".z01"), std::string::npos) << error.Text();
    }
}

}  // namespace

// Archives hold the user's files: every volume is readable by its owner only, whatever the umask.
TEST(SplitArchive, EveryVolumeIsPrivateToItsOwner) {
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    // With this mask a file created with the usual 0666 would end up 0644, readable by everyone,
    // so finding 0600 proves the writer sets the mode itself. The mask belongs to the whole
    // process and is put back before the checks.
    const mode_t mask = umask(022);
    WriteSplit(dir / "split.zip", dir / "src", tree, kVolume, 0, ArchiveEncryption::none);
    WriteArchive(dir / "single.zip", dir / "src", tree, ArchiveCompression::deflate, ArchiveEncryption::none, "");
    umask(mask);
    std::vector<std::string> volumes = VolumeFiles(dir / "split.zip");
    ASSERT_GT(volumes.size(), 1u);
    // The archive written in one piece is held to the same rule as the volumes.
    volumes.push_back(dir / "single.zip");
    for (const std::string& volume : volumes)
        EXPECT_EQ(fs::status(volume).permissions(), fs::perms::owner_read | fs::perms::owner_write) << volume;
}
