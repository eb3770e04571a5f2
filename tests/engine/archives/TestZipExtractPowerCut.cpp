// The archive windows' extraction says its files are extracted only once they are on the disk, on
// every file system they went to: a FUSE mirror (which passes no flush of a whole file system on),
// and a second disk mounted inside the target. The disks' images are copied the moment the job
// returns, as a power cut then would leave them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipExtractJob.h"
#include "engine/archives/ZipViewJob.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/PowerCutDisks.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

struct CutCase {
    const char* name;
    bool mirrored;  // extracted through a FUSE mirror of the outer disk's folder
};

class ZipExtractPowerCut : public ::testing::TestWithParam<CutCase> {};

}  // namespace

TEST_P(ZipExtractPowerCut, EveryFileExtractedIsOnTheDiskWhenTheJobReturns) {
    const CutCase& c = GetParam();
    testsupport::TempDir dir;
    // ext4 commits its journal only when asked: what the job did not flush is not on the disk
    const testsupport::PowerCutDisks disks(dir, "outer", "ext4", c.mirrored);
    if (!disks.Skip().empty())
        GTEST_SKIP() << disks.Skip();
    sync();  // the folders made so far are the disks' own

    std::vector<Entry> entries;
    for (int i = 0; i < 40; ++i) {
        const std::string body = "file " + std::to_string(i) + std::string(3000 + i, 'x');
        entries.push_back({"top/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt", body});
        entries.push_back({"inner/n" + std::to_string(i) + ".txt", body});
    }
    entries.push_back({"empty/", "", true});
    WriteOurArchive(dir / "a.zip", entries, dir / "src");

    fs::create_directories(dir / "temp");
    const auto record = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer, dir / "temp");
    ScriptedPrompts prompts;
    ASSERT_EQ(OpenInViewer(*record, dir / "a.zip", prompts), kJobDone);
    ZipExtractOptions options;
    options.path = disks.Folder();
    ZipOpenArchiveAccess access(record);
    const ZipJobResult result = RunExtractJob(*record, prompts, access, options, AllRows(*record));
    ASSERT_EQ(result.code, kJobDone);
    ASSERT_EQ(result.extracted, entries.size() - 1);

    const testsupport::PowerCutDisks::Cut cut = disks.CutNow(dir, "cut");
    ASSERT_EQ(cut.Skip(), "");
    const std::string& cutFolder = cut.folder;
    size_t whole = 0;
    for (const Entry& e : entries) {
        if (e.folder) {
            EXPECT_TRUE(fs::is_directory(cutFolder + e.name)) << e.name;
            continue;
        }
        const bool same = fs::exists(cutFolder + e.name) && testsupport::ReadWholeFile(cutFolder + e.name) == e.content;
        EXPECT_TRUE(same) << e.name;
        whole += same ? 1 : 0;
    }
    EXPECT_EQ(whole, entries.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Disks, ZipExtractPowerCut,
                         ::testing::Values(CutCase{"ext4_with_inner_disk", false}, CutCase{"bindfs_over_ext4", true}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });
