// Spanned archives on folder disks: written disk by disk, read back disk by disk, and the volumes
// together read by 7z as a split archive.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "SpannedDisks.h"
#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

TEST(SpannedArchive, WrittenToFolderDisksAndReadBackDiskByDisk) {
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    FolderDisks disks(dir.Path());
    disks.Insert(1);
    ScriptedVolumes writing = Changer(disks);
    WriteSpanned(disks, dir / "src", tree, 128 * 1024, writing);

    const uint32_t last = disks.Current();
    ASSERT_GE(last, 3u);
    ASSERT_EQ(writing.requests.size(), last - 1);
    for (uint32_t i = 0; i < writing.requests.size(); ++i) {
        EXPECT_EQ(writing.requests[i].code, ArchiveVolumeCode::forWriting);
        EXPECT_EQ(writing.requests[i].volume, i + 2);
    }
    // every disk holds one volume under the archive's name; together they are a split archive
    disks.Insert(last + 1);
    for (uint32_t disk = 1; disk <= last; ++disk) {
        const std::string volume = disks.Shelf(disk) + "/backup.zip";
        ASSERT_TRUE(fs::exists(volume));
        EXPECT_LE(fs::file_size(volume), 128u * 1024);
        char ext[8];
        std::snprintf(ext, sizeof ext, ".z%02u", disk);
        fs::copy_file(volume, dir / (disk == last ? std::string("joined.zip") : "joined" + std::string(ext)));
    }
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", "-ppa55 word", dir / "joined.zip"}, &out), 0) << out;

    disks.Insert(last);
    ScriptedVolumes reading = Changer(disks);
    EXPECT_EQ(ReadSpanned(disks, dir / "out", reading), tree);
    ASSERT_FALSE(reading.requests.empty());
    EXPECT_EQ(reading.requests[0].code, ArchiveVolumeCode::forReading);

    // a disk that never comes though every question is answered, or is refused: either way a
    // volume not given (not a damaged archive), asked for a bounded number of times
    disks.Insert(last);
    for (const bool answer : {true, false}) {
        ScriptedVolumes stuck([answer](const ScriptedVolumes::Request&) { return answer; });
        ArchiveObject reader;
        reader.ArchiveSetVolumeCallback(&stuck, 3);
        reader.ArchiveOpen(disks.Archive());
        reader.ArchiveSetPassword("pa55 word");
        try {
            reader.ArchiveTestEntry(static_cast<uint64_t>(reader.ArchiveFindEntry("random.bin")));
            ADD_FAILURE() << "read without its disks";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::aborted) << e.what();
        }
        EXPECT_EQ(stuck.requests.size(), answer ? 3u : 1u);
    }
}

}  // namespace
