// Files named one by one (no naming batches) onto a FUSE mirror, which passes no flush of a whole
// file system on to the disk below: once the names are flushed (ArchiveFlushExtracted, or the
// NamesToFlush of a caller of AtomicFile), every file is whole under its name on the disk below,
// new or over an older file, whatever durability its writer asked and whichever thread wrote it.
// The disks' images are copied as a power cut then would leave them, right after the flush: their
// journal commits only when asked (PowerCutMountOptions) and a file's data wait for their blocks
// until write-back (delayed allocation), so a file nobody flushed is empty or missing on the copy.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/core/NamesToFlush.h"
#include "platform/core/TargetFolder.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/PowerCutDisks.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// The files of one case (`way`), below the mirrored disk's folder: in folders of that disk and of
// the disk mounted inside it ("inner"); the even ones over older files (WriteOlderFiles).
std::vector<std::string> FuseCaseNames(const std::string& way) {
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        const std::string name = std::to_string(i) + ".txt";
        names.push_back(i % 3 == 2 ? "inner/" + way + "/" + name : way + "/d" + std::to_string(i % 3) + "/" + name);
    }
    return names;
}
std::string FuseCaseBody(const std::string& name) { return "file " + name + std::string(3000 + name.size(), 'x'); }

// The older files at the even names below `folder`, on the disks before the case writes.
void WriteOlderFiles(const std::string& folder, const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); i += 2) {
        std::filesystem::create_directories(std::filesystem::path(folder + names[i]).parent_path());
        std::ofstream(folder + names[i]) << "older";
    }
}

// The names below `folder` on the disks' copies that do not hold their whole file.
std::vector<std::string> NotWholeAfterTheCut(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> torn;
    for (const std::string& name : names) {
        if (!std::filesystem::exists(folder + name) || testsupport::ReadWholeFile(folder + name) != FuseCaseBody(name))
            torn.push_back(name);
    }
    return torn;
}

}  // namespace

TEST(ExtractOnFuse, EveryFileExtractedIsWholeOnTheDiskBelowOnceFlushed) {
    testsupport::TempDir dir;
    testsupport::PowerCutDisks disks(dir, "disk", "ext4", true);
    if (!disks.Skip().empty())
        GTEST_SKIP() << disks.Skip();
    // the entries one by one (each named as it is written), then on helpers (named in their order)
    const std::vector<std::string> alone = FuseCaseNames("alone");
    const std::vector<std::string> helpers = FuseCaseNames("helpers");
    std::vector<uint64_t> onHelpers;
    {
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create));
        for (const std::vector<std::string>* names : {&alone, &helpers}) {
            for (const std::string& name : *names)
                archive.ArchiveAddFile(dir.WriteFile("src/" + name, FuseCaseBody(name)), name);
        }
        archive.ArchiveClose();
    }
    for (uint64_t i = 0; i < helpers.size(); ++i)
        onHelpers.push_back(alone.size() + i);
    WriteOlderFiles(disks.Folder(), alone);
    WriteOlderFiles(disks.Folder(), helpers);
    sync();  // the older files and the folders are the disks' own

    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::readOnly));
    for (uint64_t index = 0; index < alone.size(); ++index)
        ASSERT_TRUE(archive.ArchiveExtractEntry(index, disks.Folder()));
    ASSERT_TRUE(archive.ArchiveExtractEntries(onHelpers, disks.Folder(), true, 4,
                                              [](uint64_t index, const CZipException* failure) {
                                                  EXPECT_EQ(failure, nullptr) << index;
                                                  return true;
                                              }));
    archive.ArchiveEndExtraction();  // lets go of the folders, their names flushed first
    const Status flushed = archive.ArchiveFlushExtracted();
    ASSERT_TRUE(flushed) << flushed.GetError().Text();

    const testsupport::PowerCutDisks::Cut cut = disks.CutNow(dir, "cut");
    ASSERT_EQ(cut.Skip(), "");
    EXPECT_EQ(NotWholeAfterTheCut(cut.folder, alone), std::vector<std::string>{});
    EXPECT_EQ(NotWholeAfterTheCut(cut.folder, helpers), std::vector<std::string>{});
}

TEST(ExtractOnFuse, AFileIsFlushedBeforeItsNameWhateverItsDurability) {
    testsupport::TempDir dir;
    testsupport::PowerCutDisks disks(dir, "disk", "ext4", true);
    if (!disks.Skip().empty())
        GTEST_SKIP() << disks.Skip();
    struct DurabilityCase {
        const char* way;
        AtomicFile::Durability durability;
    };
    const std::vector<DurabilityCase> cases = {{"failureSafe", AtomicFile::Durability::failureSafe},
                                               {"replaceSafe", AtomicFile::Durability::replaceSafe}};
    for (const DurabilityCase& c : cases) {
        WriteOlderFiles(disks.Folder(), FuseCaseNames(c.way));
        for (const std::string& name : FuseCaseNames(c.way))
            std::filesystem::create_directories(std::filesystem::path(disks.Folder() + name).parent_path());
    }
    sync();

    // each folder held once for its files, as a caller naming many does: the names' flush then
    // takes only each folder's last file to the disk, the others' data are AtomicFile's to flush
    std::map<std::string, std::shared_ptr<const TargetFolder>> held;
    NamesToFlush named;
    for (const DurabilityCase& c : cases) {
        for (const std::string& name : FuseCaseNames(c.way)) {
            const std::string path = disks.Folder() + name;
            const std::string folderPath = std::filesystem::path(path).parent_path();
            if (!held.contains(folderPath))
                held[folderPath] = TargetFolder::Hold(UniqueFd(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
            ASSERT_TRUE(held[folderPath]->IsOpen()) << folderPath;
            AtomicFile file;
            ASSERT_TRUE(file.OpenIn(held[folderPath], path, 0644, c.durability)) << file.GetError().Text();
            EXPECT_TRUE(file.FlushesBeforeItsName()) << path;
            ASSERT_TRUE(file.Write(FuseCaseBody(name)) && file.Commit()) << file.GetError().Text();
            named.Named(held[folderPath], path);
        }
    }
    const Status flushed = named.Flush();
    ASSERT_TRUE(flushed) << flushed.GetError().Text();

    const testsupport::PowerCutDisks::Cut cut = disks.CutNow(dir, "cut");
    ASSERT_EQ(cut.Skip(), "");
    for (const DurabilityCase& c : cases)
        EXPECT_EQ(NotWholeAfterTheCut(cut.folder, FuseCaseNames(c.way)), std::vector<std::string>{}) << c.way;
}
