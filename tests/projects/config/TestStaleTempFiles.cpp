#include "projects/config/StaleTempFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/core/TempFiles.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/KilledSave.h"
#include "tests/support/TempDir.h"

using testsupport::EnvGuard;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

size_t TempFilesBelow(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        count += platform::IsTempFileName(entry.path().filename());
    return count;
}

}  // namespace

// Saves killed in each of the program's folders leave their temporary files; the start-up sweep of
// the next run removes them all, and leaves a deeper folder (not the program's to sweep) alone.
TEST(StaleTempFilesTest, StartUpRemovesWhatKilledSavesLeftInTheProgramsFolders) {
    TempDir dir;
    EnvGuard env("QUENTOBACKUP_HOME", dir / "home");
    env.Set("TMPDIR", dir / "tmp");
    for (const char* name : {"home/Plugin", "tmp", "Bk/Proj/Data"})
        fs::create_directories(dir / name);
    CZkBkConfig config(dir / "home/QuentoBackup.ini");
    config.BackupFolder = dir / "Bk/";
    const std::string temp = config.BuildTempFolder();

    const std::string killedSaves[] = {dir / "home/QuentoBackup.ini", dir / "home/Plugin/Docs.fsh",
                                       dir / "Bk/BkFiles.lst",        dir / "Bk/Proj/project.cfg",
                                       temp + "view.txt",             dir / "Bk/Proj/Data/deep.txt"};
    for (const std::string& path : killedSaves)
        ASSERT_TRUE(testsupport::KillWriteBeforeRename(path)) << path;
    ASSERT_EQ(TempFilesBelow(dir.Path()), 6u);

    const platform::Result<size_t> swept = projects::RemoveStaleTempFiles(config);
    ASSERT_TRUE(swept) << swept.GetError().Text();
    EXPECT_EQ(*swept, 5u);
    EXPECT_EQ(TempFilesBelow(dir.Path()), 1u);
    EXPECT_EQ(TempFilesBelow(dir / "Bk/Proj/Data"), 1u);
}
