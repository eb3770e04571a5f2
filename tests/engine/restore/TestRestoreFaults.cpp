// What a restore does with archives made by hand where the catalogue or the data does not go
// along: names that lead outside the roots, a project name taken from an archive name, a file that
// cannot be extracted, the clean-up of folders that were there before. The user's files outside
// what is restored stay as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/restore/CraftedArchives.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Mentions;
using testsupport::ReadAll;
using testsupport::RestoreHome;
using testsupport::TemporaryFiles;
using platform::ui::Answer;

constexpr const char* kStamp = testsupport::kArchiveStamp;
using testsupport::CraftArchive;
using testsupport::Damage;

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
    // each with its reason, in Spanish
    EXPECT_TRUE(Mentions(outcome.failed, "\"../x\" sale de su carpeta raíz")) << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(Mentions(outcome.failed, "/etc/x")) << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(Mentions(outcome.failed, "relative/dir/r.txt: rechazado: la carpeta raíz no es una ruta absoluta simple"))
        << ::testing::PrintToString(outcome.failed);
    EXPECT_EQ(outcome.counts.restored, 2);
}

// A root folder that cannot be made ends the restore with a message naming the folder and the
// system's reason (here a file in the way), in the failure and in backup.log.
TEST(RestoreFaults, ARootFolderThatCannotBeMadeIsNamedWithTheReason) {
    RestoreHome m;
    std::ofstream(m.home.dir / "blocked") << "a file where a folder should go";
    const std::string root = m.home.dir / "blocked/into/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kStamp);
    CraftArchive(m, archive, {{root, {{"", "a.txt", "a"}, {"sub/", "b.txt", "b"}, {"", "c.txt", "c"}}}});
    const RestoreHome::Outcome outcome = m.Restore(archive);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultFailed);
    // each of its files is counted and named as not restored, with the reason
    EXPECT_EQ(outcome.counts.failed, 3);
    for (const char* file : {"a.txt", "sub/b.txt", "c.txt"})
        EXPECT_TRUE(Mentions(outcome.failed, root + file + ": abrir ")) << ::testing::PrintToString(outcome.failed);
    EXPECT_NE(outcome.failure.find("Imposible crear Carpeta"), std::string::npos) << outcome.failure;
    EXPECT_NE(outcome.failure.find(root), std::string::npos) << outcome.failure;
    EXPECT_NE(outcome.failure.find("existe y no es una carpeta"), std::string::npos) << outcome.failure;
    const std::string log = m.home.Log();
    EXPECT_NE(log.find(root), std::string::npos) << log;
    EXPECT_NE(log.find("existe y no es una carpeta"), std::string::npos) << log;
    EXPECT_NE(log.find("No restaurado [" + root + "sub/b.txt]"), std::string::npos) << log;
    EXPECT_NE(log.find("3 sin restaurar"), std::string::npos) << log;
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
        EXPECT_TRUE(outcome.failure.starts_with("El nombre del archivo [" + prefix + kStamp + "]")) << outcome.failure;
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

// A file written whole that cannot be given its name (a folder holds it) is counted and told as
// not restored, with the system's reason; it is never counted as restored.
TEST(RestoreFaults, AFileThatCannotBeNamedIsCountedAsNotRestored) {
    RestoreHome m;
    const std::string root = m.home.dir / "into/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kStamp);
    CraftArchive(m, archive, {{root, {{"", "a.txt", "new a"}, {"", "b.txt", "good b"}}}});
    fs::create_directories(root + "a.txt/inside");
    const RestoreHome::Outcome outcome = m.Restore(archive);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_EQ(outcome.counts.failed, 1);
    EXPECT_EQ(outcome.counts.restored, 1);
    EXPECT_EQ(outcome.counts.bytes, 6u);
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_TRUE(Mentions(outcome.failed, root + "a.txt: ")) << outcome.failed[0];
    EXPECT_TRUE(Mentions(outcome.failed, ": es una carpeta")) << outcome.failed[0];
    EXPECT_TRUE(fs::is_directory(root + "a.txt/inside"));
    EXPECT_EQ(ReadAll(root + "b.txt"), "good b");
    EXPECT_EQ(TemporaryFiles(root), std::vector<std::string>());
}

}  // namespace

namespace {

// A cause that refuses file after file (links standing where the folders belong) is asked about
// once, and each file it refuses is named; another cause (a file where a folder belongs) is asked
// about again. The other files come back.
TEST(RestoreFaults, ACauseThatRefusesFileAfterFileIsAskedAboutOnce) {
    RestoreHome m;
    const std::string root = m.home.dir / "into/";
    const std::string outside = m.home.dir / "outside";
    fs::create_directories(outside);
    std::vector<testsupport::CraftedFile> files = {{"", "kept.txt", "kept"}, {"plain/", "f.txt", "under a file"}};
    for (int i = 0; i < 5; ++i)
        files.push_back({std::string("d") + std::to_string(i) + "/", "f.txt", "under a link"});
    const std::string archive = m.home.dir / (std::string("Crafted") + kStamp);
    CraftArchive(m, archive, {{root, files}});
    fs::create_directories(root);
    for (int i = 0; i < 5; ++i)
        fs::create_directory_symlink(outside, root + "d" + std::to_string(i));
    std::ofstream(root + "plain") << "a file";
    const RestoreHome::Outcome outcome = m.Restore(archive);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    const auto asked = std::count_if(outcome.asked.begin(), outcome.asked.end(), [](const std::string& text) {
        return text.find("No se puede extraer") != std::string::npos;
    });
    EXPECT_EQ(asked, 2) << ::testing::PrintToString(outcome.asked);
    EXPECT_EQ(outcome.counts.failed, 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Mentions(outcome.failed, root + "d" + std::to_string(i) + "/f.txt: "))
            << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(Mentions(outcome.failed, root + "plain/f.txt: ")) << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(ReadAll(root + "kept.txt"), "kept");
}

}  // namespace
