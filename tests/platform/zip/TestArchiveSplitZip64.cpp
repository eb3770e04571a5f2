// A split archive whose Zip64 end records fall in a later volume (many entries: slow), read by 7z.

#include <gtest/gtest.h>

#include <filesystem>

#include "SplitArchives.h"
#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// More than 65,535 entries in a split archive: the Zip64 end records sit in the last volume,
// whose number is not 0.
TEST(SplitArchive, Zip64EndRecordsInALaterVolume) {
    testsupport::TempDir dir;
    const std::string empty = dir.WriteFile("empty", "");
    const std::string archive = dir / "many.zip";
    constexpr uint64_t kCount = 65536;
    {
        ArchiveObject writer;
        writer.ArchiveOpen(archive, ArchiveOpenMode::createVolumes, 1 << 20, 0);
        for (uint64_t i = 0; i < kCount; ++i)
            writer.ArchiveAddFile(empty, std::to_string(i), 0);
        writer.ArchiveClose();
    }
    ASSERT_GE(VolumeFiles(archive).size(), 3u);
    ArchiveObject reader;
    reader.ArchiveOpen(archive);
    EXPECT_EQ(reader.ArchiveGetEntryCount(), kCount);
    EXPECT_TRUE(reader.ArchiveTestEntry(kCount - 1));
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", archive}, &out), 0) << out.substr(0, 2000);
    EXPECT_NE(out.find("Files: 65536"), std::string::npos) << out.substr(out.size() > 500 ? out.size() - 500 : 0);
}

}  // namespace
