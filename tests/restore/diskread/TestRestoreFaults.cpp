// What a restore does with archives made by hand where the catalogue or the data does not go
// along: names that lead outside the roots, a project name taken from an archive name, a file that
// cannot be extracted, the clean-up of folders that were there before. The user's files outside
// what is restored stay as they were.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "tests/restore/diskread/RestoreHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Mentions;
using testsupport::ReadAll;
using testsupport::RestoreHome;
using testsupport::TemporaryFiles;
using platform::ui::Answer;

constexpr const char* kStamp = "_m12-13-2026_10#00#00.zip";

// A file of a crafted catalogue: its place below the root and its bytes.
struct CraftedFile {
    std::string folder;
    std::string name;
    std::string content;
    bool stored = true;  // the archive holds it
};

// An archive made by hand as a run makes one: each root's files under the root's id, the
// catalogue naming them (whatever their names) and project.cfg. Stored, not deflated, so that a
// test can damage a file's bytes.
void CraftArchive(const RestoreHome& m, const std::string& archive,
                  const std::vector<std::pair<std::string, std::vector<CraftedFile>>>& roots) {
    const std::string work = m.home.dir / "craft";
    fs::create_directories(work);
    CBkProjectFileList catalogue;
    platform::ArchiveObject zip;
    ASSERT_TRUE(zip.ArchiveOpen(archive, platform::ArchiveOpenMode::create));
    uint32_t id = 0;
    for (const auto& [path, files] : roots) {
        auto folder = std::make_unique<CBkFileListFolder>(&catalogue, path, ++id);
        for (const CraftedFile& file : files) {
            CBkFileEntry entry;
            entry.Folder = file.folder;
            entry.FileName = file.name;
            entry.Size = static_cast<int64_t>(file.content.size());
            entry.Time = platform::Time(1700000000);
            CBkFileListFolder::SetHashes(entry);
            folder->AppendEntry(entry);
            if (!file.stored)
                continue;
            const std::string source = work + "/source";
            std::ofstream(source, std::ios::binary | std::ios::trunc) << file.content;
            const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
            platform::ArchiveAddInfo info;
            info.sourcePath = source;
            info.nameInArchive = std::to_string(id) + "/" + file.folder + file.name;
            info.level = 0;
            ASSERT_TRUE(zip.ArchiveAddFileWithInfo(info));
        }
        catalogue.Folders.push_back(std::move(folder));
    }
    ASSERT_TRUE(catalogue.Save(work + "/LastFilesList.lst", archive)) << catalogue.GetError().Text();
    ASSERT_TRUE(zip.ArchiveAddFile(work + "/LastFilesList.lst", "LastFilesList.lst"));
    zip.ArchiveClose();
}

// Flips one byte of the first place where `content` lies in the file.
void Damage(const std::string& path, const std::string& content) {
    std::string bytes = ReadAll(path);
    const size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    bytes[at + content.size() / 2] ^= 0x55;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A catalogue naming "../x" and "/etc/x", and a root whose path is relative: nothing is written
// outside the roots, each refused file is named, the others come back, and the run has errors.
TEST(RestoreFaults, NamesLeadingOutsideTheRootsAreRefusedAndTheRestRestored) {
    RestoreHome m;
    const std::string root = m.home.dir / "into/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kStamp);
    CraftArchive(m, archive,
                 {{root,
                   {{"", "a.txt", "kept a"},
                    {"../", "x", "escaped up", false},
                    {"/etc/", "x", "escaped to etc", false},
                    {"sub/", "b.txt", "kept b"}}},
                  {"relative/dir/", {{"", "r.txt", "relative root"}}}});
    const RestoreHome::Outcome outcome = m.Restore(archive);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_EQ(ReadAll(root + "a.txt"), "kept a");
    EXPECT_EQ(ReadAll(root + "sub/b.txt"), "kept b");
    EXPECT_FALSE(fs::exists(m.home.dir / "x"));
    EXPECT_FALSE(fs::exists("/etc/x"));
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_FALSE(fs::exists(m.home.dir / "relative"));
    EXPECT_TRUE(Mentions(outcome.failed, "../x")) << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(Mentions(outcome.failed, "/etc/x")) << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(Mentions(outcome.failed, "relative/dir/r.txt")) << ::testing::PrintToString(outcome.failed);
    EXPECT_EQ(outcome.counts.restored, 2);
}

// The project folder the restore needs for the catalogue goes at the end only when the restore
// made it: a folder of that name that was there before (without project.cfg) keeps its files.
TEST(RestoreFaults, TheCleanUpRemovesOnlyWhatTheRestoreMade) {
    for (const bool folderBefore : {true, false}) {
        RestoreHome m;
        const std::string project = m.home.dir / "Projects/Other/";
        if (folderBefore) {
            fs::create_directories(project);
            std::ofstream(project + "keep.txt") << "the user's own";
        }
        const std::string archive = m.home.dir / (std::string("Other") + kStamp);
        CraftArchive(m, archive, {{m.home.dir / "into/", {{"", "a.txt", "a"}}}});
        const RestoreHome::Outcome outcome = m.Restore(archive);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
        EXPECT_EQ(fs::exists(project + "keep.txt"), folderBefore);
        EXPECT_EQ(fs::exists(project), folderBefore);
        EXPECT_FALSE(fs::exists(project + "LastFilesList.~ls"));
        EXPECT_TRUE(fs::is_directory(m.home.dir / "Projects"));
        EXPECT_FALSE(fs::exists(m.home.config.BackupFolder + "Other")) << "made empty and removed";
    }
}

// A project name taken from an archive's name is held to the rules of a typed one: an archive
// whose name gives none, or a name that is no folder name, ends the run before any folder is made.
TEST(RestoreFaults, AnArchiveNameThatGivesNoProjectNameIsRefused) {
    for (const std::string& prefix : {std::string(""), std::string(".."), std::string(".hidden")}) {
        RestoreHome m;
        std::ofstream(m.home.dir / "Projects/keep.txt") << "kept";
        const std::string archive = m.home.dir / (prefix + kStamp);
        CraftArchive(m, archive, {{m.home.dir / "into/", {{"", "a.txt", "a"}}}});
        const RestoreHome::Outcome outcome = m.Restore(archive);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultFailed) << prefix;
        EXPECT_TRUE(outcome.failure.starts_with("Archive name [" + prefix + kStamp + "]")) << outcome.failure;
        EXPECT_EQ(ReadAll(m.home.dir / "Projects/keep.txt"), "kept") << prefix;
        EXPECT_FALSE(fs::exists(m.home.dir / "into")) << prefix;
    }
}

// A file whose bytes do not match their CRC: the user is asked, goes on; the file that was there
// stays as it was, nothing half-written is left, the other files come back, the run has errors.
TEST(RestoreFaults, AFileThatCannotBeExtractedLeavesTheExistingFileAsItWas) {
    RestoreHome m;
    const std::string root = m.home.dir / "into/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kStamp);
    const std::string damaged = std::string(5000, 'd') + "damaged content";
    CraftArchive(m, archive, {{root, {{"", "a.txt", damaged}, {"", "b.txt", "good b"}}}});
    Damage(archive, damaged);
    fs::create_directories(root);
    std::ofstream(root + "a.txt") << "the user's a";
    const RestoreHome::Outcome outcome = m.Restore(archive);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_TRUE(Mentions(outcome.asked, "No se puede extraer\n[a.txt]\nContinuar?"))
        << ::testing::PrintToString(outcome.asked);
    EXPECT_EQ(ReadAll(root + "a.txt"), "the user's a");
    EXPECT_EQ(ReadAll(root + "b.txt"), "good b");
    EXPECT_TRUE(Mentions(outcome.failed, root + "a.txt"));
    EXPECT_EQ(TemporaryFiles(root), std::vector<std::string>());

    // "No" to the question ends the restore as cancelled.
    m.user->Reply("No se puede extraer", Answer::No);
    const RestoreHome::Outcome stopped = m.Restore(archive);
    EXPECT_EQ(stopped.result, CZkBkDiskReadThread::kResultCancelled);
    EXPECT_EQ(ReadAll(root + "a.txt"), "the user's a");
}

}  // namespace
