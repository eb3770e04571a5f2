// The run's target writer moves each finished volume of a split archive away under the name
// GetSplitArchiveExt gives for the volume callback's number, and a restore brings volumes back
// under those names: they must be the names the archive layer writes and looks for.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/PathText.h"
#include "common/TimeSizeSystem.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Moves volumes between the archive's folder and a shelf, by the callback's numbers.
class Shelf : public platform::ArchiveVolumeCallback {
public:
    Shelf(std::string archive, std::string shelf) : m_archive(std::move(archive)), m_shelf(std::move(shelf)) {}
    bool OnVolume(uint64_t) override {
        if (m_code == platform::ArchiveVolumeCode::forWriting) {
            // the volume before the one needed is finished: it goes to the shelf
            const std::string ext = common::GetSplitArchiveExt(static_cast<int>(m_uVolumeNeeded) - 1);
            fs::rename(common::ChangeFileExt(m_archive, ext), common::ChangeFileExt(m_shelf, ext));
        } else {
            const std::string ext = common::GetSplitArchiveExt(static_cast<int>(m_uVolumeNeeded));
            fs::rename(common::ChangeFileExt(m_shelf, ext), common::ChangeFileExt(m_archive, ext));
        }
        ++requests;
        return true;
    }
    int requests = 0;

private:
    std::string m_archive;
    std::string m_shelf;
};

TEST(SplitArchiveExt, NamesTheVolumesTheArchiveLayerWritesAndReads) {
    testsupport::TempDir dir;
    std::mt19937 rng(3);
    std::string content(300000, '\0');
    for (char& c : content)
        c = static_cast<char>(rng());
    const std::string file = dir.WriteFile("data.bin", content);
    fs::create_directory(dir / "shelf");
    const std::string archive = dir / "backup.zip";
    Shelf shelf(archive, dir / "shelf/backup.zip");
    {
        platform::ArchiveObject writer;
        writer.ArchiveSetVolumeCallback(&shelf, 3);
        writer.ArchiveOpen(archive, platform::ArchiveOpenMode::createVolumes, 64 * 1024, 0);
        writer.ArchiveAddFile(file, "data.bin", 0);
        writer.ArchiveClose();
    }
    ASSERT_EQ(shelf.requests, 4);  // five volumes, the last one under the archive's own name
    for (int part = 1; part <= 4; ++part)
        EXPECT_TRUE(fs::exists(dir / ("shelf/backup" + common::GetSplitArchiveExt(part)))) << part;

    platform::ArchiveObject reader;
    reader.ArchiveSetVolumeCallback(&shelf, 3);
    reader.ArchiveOpen(archive);
    EXPECT_TRUE(reader.ArchiveExtractEntry(0, dir / "out"));
    EXPECT_EQ(dir.ReadFile("out/data.bin"), content);
    EXPECT_EQ(shelf.requests, 8);
}

}  // namespace
