// Spanned archives: every volume under the archive's name on its own disk, the disk changed by
// the volume callback (SpannedDisks.h). A disk that is not changed or is refused.

#include <gtest/gtest.h>

#include <filesystem>

#include "SpannedDisks.h"
#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

TEST(SpannedArchive, DiskNotChangedOrRefusedRaisesCause104AndKeepsTheFirstDisk) {
    testsupport::TempDir dir;
    const Tree tree = {{"random.bin", SampleTree().at("random.bin")}};
    WriteTree(dir / "src", tree);
    struct Case {
        const char* label;
        bool answer;
        bool registered;
    };
    for (const Case& c : {Case{"not changed", true, true}, Case{"refused", false, true}, Case{"no callback", true, false}}) {
        SCOPED_TRACE(c.label);
        FolderDisks disks(dir / c.label);
        fs::create_directory(dir / c.label);
        disks.Insert(1);
        ScriptedVolumes same([&c](const ScriptedVolumes::Request&) { return c.answer; });
        ArchiveObject writer;
        writer.ArchiveSetVolumeCallback(c.registered ? &same : nullptr, ArchiveObject::volumeSpanned);
        writer.ArchiveOpen(disks.Archive(), ArchiveOpenMode::createSpanned, 64 * 1024, 0);
        try {
            writer.ArchiveAddFile(dir / "src/random.bin", "random.bin", 0);
            ADD_FAILURE() << "the volume went on without a new disk";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::aborted) << e.what();
        }
        writer.ArchiveClose(ArchiveCloseMode::afterException);
        EXPECT_EQ(fs::file_size(disks.Archive()), 64u * 1024);  // the first volume was not overwritten
        EXPECT_EQ(ReadBytes(disks.Archive()).substr(0, 4), std::string("PK\x07\x08", 4));
    }
}

}  // namespace
