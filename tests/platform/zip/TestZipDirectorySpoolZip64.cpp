// An archive of more than 65,535 entries makes the same bytes whatever its directory's spool keeps
// in memory (the Zip64 end records, with the headers read back from the file); 7z reads it.

#include <gtest/gtest.h>

#include <filesystem>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace platform::zip;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// More than 65,535 entries: the Zip64 end records, with the headers read back from the file.
TEST(SpooledArchive, Zip64CountSameBytesWhateverTheSpoolKeepsInMemory) {
    testsupport::TempDir dir;
    testsupport::EnvGuard env("TMPDIR", dir.Path());
    const std::string empty = dir.WriteFile("empty", "");
    for (const size_t memory : {size_t{4096}, size_t{0}}) {
        ArchiveObject archive;
        archive.ArchiveSetDirectoryMemory(memory);
        archive.ArchiveOpen(dir / ("many-" + std::to_string(memory) + ".zip"), ArchiveOpenMode::create);
        for (uint64_t i = 0; i < 70000; ++i)
            archive.ArchiveAddFile(empty, "f/" + std::to_string(i), 0);
        archive.ArchiveClose();
    }
    EXPECT_TRUE(ReadBytes(dir / "many-4096.zip") == ReadBytes(dir / "many-0.zip"));
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", dir / "many-4096.zip"}, &out), 0) << out.substr(0, 2000);
    EXPECT_NE(out.find("Files: 70000"), std::string::npos);
}

}  // namespace
