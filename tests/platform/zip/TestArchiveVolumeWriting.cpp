// Writing a split archive's volumes: each finished volume is on the disk, not only in memory, once
// the layer hands it over; and the volumes from a given one on can follow the archive to another
// place (a removable disk mounted under another name).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ZipTestSupport.h"
#include "platform/core/Flush.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kWritingVolume = 128 * 1024;

class VolumeAnswer : public ArchiveVolumeCallback {
public:
    bool OnVolume(uint64_t /*value*/) override {
        if (onVolume)
            onVolume(*this);
        return true;
    }
    std::function<void(VolumeAnswer&)> onVolume;
};

void WriteVolumes(const std::string& archive, const std::string& root, const Tree& tree, VolumeAnswer& answer) {
    ArchiveObject writer;
    writer.ArchiveSetVolumeCallback(&answer, ArchiveObject::volumeSplit);
    ASSERT_TRUE(writer.ArchiveOpen(archive, ArchiveOpenMode::createVolumes, kWritingVolume));
    for (const auto& [name, content] : tree)
        writer.ArchiveAddFile(root + "/" + name, name);
    writer.ArchiveClose();
}

Tree ExtractVolumes(const std::string& archive, const std::string& out) {
    ArchiveObject reader;
    VolumeAnswer answer;
    reader.ArchiveSetVolumeCallback(&answer, ArchiveObject::volumeSplit);
    reader.ArchiveOpen(archive);
    for (uint64_t i = 0; i < reader.ArchiveGetEntryCount(); ++i)
        EXPECT_TRUE(reader.ArchiveExtractEntry(i, out));
    return ReadTree(out);
}

}  // namespace

// The disk's journal commits only every five minutes here: what the copy of the disk holds after
// the folder's flush is only what the layer flushed itself.
TEST(ArchiveVolumeWriting, FinishedVolumesSurviveAPowerCut) {
    testsupport::TempDir dir;
    testsupport::LoopMount disk(dir, dir / "disk", "QB_FLUSH", "ext4", "commit=300");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    const std::string archive = disk.MountPoint() + "/set.zip";
    VolumeAnswer answer;
    WriteVolumes(archive, dir / "src", tree, answer);
    ASSERT_TRUE(fs::exists(ArchiveSplitVolumePath(archive, 2)));  // three volumes at least
    ASSERT_TRUE(FlushFolder(disk.MountPoint()).Ok());

    const auto cut = testsupport::LoopMount::AfterPowerCut(disk, dir, dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    for (uint32_t volume : {1u, 2u, 0u})
        EXPECT_EQ(ReadBytes(ArchiveSplitVolumePath(cut->MountPoint() + "/set.zip", volume)),
                  ReadBytes(ArchiveSplitVolumePath(archive, volume)))
            << volume;
    EXPECT_EQ(ExtractVolumes(cut->MountPoint() + "/set.zip", dir / "out"), tree);
}

// What was written before ArchiveFlushBehind reaches the disk behind the writer: an archive left
// without its close (the run was killed) still holds on the disk every entry written before it,
// though the file itself was never flushed.
TEST(ArchiveVolumeWriting, EntriesFlushedBehindSurviveAPowerCut) {
    testsupport::TempDir dir;
    // (no flush at the close of a file emptied when opened, as ext4 otherwise starts one)
    testsupport::LoopMount disk(dir, dir / "disk", "QB_BEHIND", "ext4", "commit=300,noauto_da_alloc");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    for (const bool behind : {true, false}) {
        SCOPED_TRACE(behind ? "flushed behind" : "not flushed");
        const std::string archive = disk.MountPoint() + (behind ? "/behind.zip" : "/not.zip");
        ArchiveObject writer;
        ASSERT_TRUE(writer.ArchiveOpen(archive, ArchiveOpenMode::create));
        for (const auto& [name, content] : tree)
            writer.ArchiveAddFile(dir / "src/" + name, name);
        if (behind)
            writer.ArchiveFlushBehind();
        writer.ArchiveClose(ArchiveCloseMode::afterException);  // no directory, no flush of its own
    }
    const std::string written = ReadBytes(disk.MountPoint() + "/behind.zip");
    ASSERT_GT(written.size(), 1000u);
    ASSERT_TRUE(FlushFolder(disk.MountPoint()).Ok());

    const auto cut = testsupport::LoopMount::AfterPowerCut(disk, dir, dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    EXPECT_TRUE(ReadBytes(cut->MountPoint() + "/behind.zip") == written);
    EXPECT_TRUE(ReadBytes(cut->MountPoint() + "/not.zip") != ReadBytes(disk.MountPoint() + "/not.zip"));
}

// Asked for volume 2, the caller says the archive now lies in another folder: the second volume on
// and the archive's own name are written there; the first stays where it was written.
TEST(ArchiveVolumeWriting, VolumesFollowTheArchiveToItsNewPlace) {
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    VolumeAnswer answer;
    answer.onVolume = [&](VolumeAnswer& asked) {
        if (asked.m_uVolumeNeeded == 2)
            asked.m_movedArchivePath = dir / "b/set.zip";
    };
    WriteVolumes(dir / "a/set.zip", dir / "src", tree, answer);

    EXPECT_TRUE(fs::exists(dir / "a/set.z01"));
    EXPECT_FALSE(fs::exists(dir / "a/set.z02"));
    EXPECT_FALSE(fs::exists(dir / "a/set.zip"));
    EXPECT_TRUE(fs::exists(dir / "b/set.z02"));
    ASSERT_TRUE(fs::exists(dir / "b/set.zip"));
    fs::rename(dir / "a/set.z01", dir / "b/set.z01");
    EXPECT_EQ(ExtractVolumes(dir / "b/set.zip", dir / "out"), tree);
}
