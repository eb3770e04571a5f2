// Files named one by one (no naming batches) onto a FUSE mirror, which passes no flush of a whole
// file system on to the disk below: once the names are flushed (ArchiveFlushExtracted, or the
// NamesToFlush of a caller of AtomicFile), every file is whole under its name on the disk below,
// new or over an older file, whatever durability its writer asked and whichever thread wrote it.
// The disks' images are copied as a power cut then would leave them, right after the flush: their
// journal commits only when asked (PowerCutMountOptions) and a file's data wait for their blocks
// until write-back (delayed allocation), so a file nobody flushed is empty or missing on the copy.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/FileSetUpdate.h"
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

// A save that returned is on the disk below a FUSE mirror, as it is on a disk of its own: after a
// power cut right after it the name holds the new version, not the older file it replaced. Each
// way the program saves a whole file (its settings, a copy, a finished file put in place, a
// project's files as one change) is a crashSafe save, which flushes its folder after the name: a
// folder's flush the mirror's server takes for nothing (FlushNamesIn says so), so the rename waits
// in the disk's journal.
TEST(ExtractOnFuse, ASaveThatReturnedIsItsNewVersionAfterAPowerCut) {
    testsupport::TempDir dir;
    const std::string source = dir.WriteFile("copied-from", FuseCaseBody("copy/QuentoBackup.ini"));
    struct SaveCase {
        const char* name;  // below the folder saved in: its older file
        std::function<Status(const std::string& path)> save;
    };
    const std::vector<SaveCase> cases = {
        {"settings/QuentoBackup.ini", [](const std::string& path) { return WriteFileAtomic(path, FuseCaseBody("settings/QuentoBackup.ini")); }},
        {"copy/QuentoBackup.ini", [&source](const std::string& path) { return CopyFileAtomic(source, path); }},
        {"placed/QuentoBackup.ini",
         [](const std::string& path) {
             const std::string finished = path + ".new";
             std::ofstream(finished) << FuseCaseBody("placed/QuentoBackup.ini");
             return ReplaceFileWith(path, finished);
         }},
        {"project/project.cfg",
         [](const std::string& path) {
             FileSetUpdate update(std::filesystem::path(path).parent_path(), "save");
             const Status staged = update.StageContent("project.cfg", FuseCaseBody("project/project.cfg"), 0600);
             return staged ? update.Commit() : staged;
         }},
    };
    // on the disk itself, then through its mirror
    for (const bool mirrored : {false, true}) {
        const std::string way = mirrored ? "mirrored" : "disk";
        testsupport::PowerCutDisks disks(dir, way, "ext4", mirrored);
        if (!disks.Skip().empty())
            GTEST_SKIP() << disks.Skip();
        for (const SaveCase& c : cases) {
            std::filesystem::create_directories(std::filesystem::path(disks.Folder() + c.name).parent_path());
            std::ofstream(disks.Folder() + c.name) << "older";
        }
        sync();  // the older files and the folders are the disks' own

        // each save cut right after it returned: a later save's own flush would take it to the disk
        for (const SaveCase& c : cases) {
            SCOPED_TRACE(way + ": " + c.name);
            const Status saved = c.save(disks.Folder() + c.name);
            ASSERT_TRUE(saved) << saved.GetError().Text();
            const std::string cutName = way + "-cut-" + std::filesystem::path(c.name).parent_path().string();
            const testsupport::PowerCutDisks::Cut cut = disks.CutNow(dir, cutName);
            ASSERT_EQ(cut.Skip(), "");
            const std::string path = cut.folder + c.name;
            const std::string after = std::filesystem::exists(path) ? testsupport::ReadWholeFile(path) : "";
            EXPECT_EQ(after == FuseCaseBody(c.name) ? "the new version" : after == "older" ? "the older file" : "neither",
                      std::string("the new version"));
        }
    }
}

// The names of files extracted one by one onto a disk whose flush (syncfs) reaches it are flushed
// with that disk, whatever became of the folder's path after the extraction: a person moved the
// folder away, or put a link to another disk in its place. The flush either takes the files to
// their disk or fails; it never says done having flushed another disk, nor fails when the files
// could be flushed where they are. Each case is cut right after its flush.
TEST(ExtractOnFuse, NamesAreFlushedOnTheirDiskWhateverStandsAtTheFolderPathNow) {
    testsupport::TempDir dir;
    testsupport::PowerCutDisks disks(dir, "disk", "ext4", false);
    if (!disks.Skip().empty())
        GTEST_SKIP() << disks.Skip();
    std::vector<std::string> entries;
    {
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create));
        for (int i = 0; i < 6; ++i) {
            entries.push_back(std::to_string(i) + ".txt");
            archive.ArchiveAddFile(dir.WriteFile("src/" + entries.back(), FuseCaseBody(entries.back())), entries.back());
        }
        archive.ArchiveClose();
    }
    struct MovedCase {
        const char* folder;  // extracted into, then moved to folder + "-moved"
        bool linkToOtherDisk;  // a link to the disk mounted inside put at the folder's path
    };
    for (const MovedCase c : {MovedCase{"linked", true}, MovedCase{"moved", false}}) {
        SCOPED_TRACE(c.folder);
        const std::string folder = disks.Folder() + c.folder;
        std::filesystem::create_directories(folder);
        sync();  // the folder is the disk's own
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::readOnly));
        for (uint64_t index = 0; index < entries.size(); ++index)
            ASSERT_TRUE(archive.ArchiveExtractEntry(index, folder));
        archive.ArchiveEndExtraction();
        std::filesystem::rename(folder, folder + "-moved");
        if (c.linkToOtherDisk)
            std::filesystem::create_directory_symlink(disks.Folder() + "inner", folder);
        const Status flushed = archive.ArchiveFlushExtracted();
        EXPECT_TRUE(flushed) << flushed.GetError().Text();

        const testsupport::PowerCutDisks::Cut cut = disks.CutNow(dir, std::string("cut-") + c.folder);
        ASSERT_EQ(cut.Skip(), "");
        // a flush that said done left every file whole on the disk, in the folder moved
        std::vector<std::string> torn;
        for (const std::string& entry : entries) {
            const std::string path = cut.folder + c.folder + "-moved/" + entry;
            if (!std::filesystem::exists(path) || testsupport::ReadWholeFile(path) != FuseCaseBody(entry))
                torn.push_back(entry);
        }
        if (flushed) {
            EXPECT_EQ(torn, std::vector<std::string>{});
        }
    }
}

// The names given in a folder on a FUSE mirror are on the disk below once flushed, also when the
// folder's last file named is no longer there by then (a person moved it away or deleted it as the
// extraction went on): the files named before it keep their names after a power cut. Their data
// were flushed ahead of their names, as an extraction's helpers flush them, so nothing but the
// names' flush takes those names to the disk.
TEST(ExtractOnFuse, NamesAreFlushedAlsoWhenTheLastFileNamedIsGone) {
    testsupport::TempDir dir;
    testsupport::PowerCutDisks disks(dir, "disk", "ext4", true);
    if (!disks.Skip().empty())
        GTEST_SKIP() << disks.Skip();
    struct GoneCase {
        const char* folder;
        std::function<void(const std::string& last)> takeAway;  // null: left where it is
    };
    const std::vector<GoneCase> cases = {
        {"kept", nullptr},  // as the other cases would be
        {"deleted", [](const std::string& last) { std::filesystem::remove(last); }},
        {"moved", [](const std::string& last) { std::filesystem::rename(last, last + ".moved"); }},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folderPath = disks.Folder() + c.folder;
        std::filesystem::create_directories(folderPath);
        sync();
        const auto folder = TargetFolder::Hold(UniqueFd(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        ASSERT_TRUE(folder->IsOpen());
        std::vector<std::string> names;
        std::vector<AtomicFile> files(4);
        for (size_t i = 0; i < files.size(); ++i) {
            names.push_back(std::string(c.folder) + "/" + std::to_string(i) + ".txt");
            ASSERT_TRUE(files[i].OpenIn(folder, disks.Folder() + names[i], 0644, AtomicFile::Durability::failureSafe));
            ASSERT_TRUE(files[i].Write(FuseCaseBody(names[i])) && files[i].FinishWriting() && files[i].FlushFinished())
                << files[i].GetError().Text();
        }
        NamesToFlush named;
        for (size_t i = 0; i < files.size(); ++i) {
            ASSERT_TRUE(files[i].Commit()) << files[i].GetError().Text();
            named.Named(folder, disks.Folder() + names[i]);
        }
        if (c.takeAway) {
            c.takeAway(disks.Folder() + names.back());
            names.pop_back();
        }
        const Status flushed = named.Flush();
        ASSERT_TRUE(flushed) << flushed.GetError().Text();

        const testsupport::PowerCutDisks::Cut cut = disks.CutNow(dir, std::string("cut-") + c.folder);
        ASSERT_EQ(cut.Skip(), "");
        EXPECT_EQ(NotWholeAfterTheCut(cut.folder, names), std::vector<std::string>{});
    }
}

// The names given in a folder on a FUSE mirror are on the disk below once a person's restore (not
// root) says they are flushed, also where the files were restored with a mode that lets nobody read
// them (a drop box's 0200): their owner may still write them, which is all their flush asks.
TEST(ExtractOnFuse, NamesAreFlushedAlsoWhereTheirFilesCannotBeRead) {
    testsupport::TempDir dir;
    testsupport::PowerCutDisks disks(dir, "disk", "ext4", true);
    if (!disks.Skip().empty())
        GTEST_SKIP() << disks.Skip();
    constexpr uid_t kPerson = 65534;
    struct ModeCase {
        FileMode mode;
        const char* folder;
    };
    for (const auto& [mode, folderName] : {ModeCase{0644, "readable"}, ModeCase{0200, "write-only"}}) {
        SCOPED_TRACE(folderName);
        const std::string folderPath = disks.Folder() + folderName;
        std::filesystem::create_directories(folderPath);
        sync();
        const auto folder = TargetFolder::Hold(UniqueFd(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        ASSERT_TRUE(folder->IsOpen());
        std::vector<std::string> names;
        for (int i = 0; i < 4; ++i) {
            names.push_back(std::string(folderName) + "/" + std::to_string(i) + ".txt");
            AtomicFile file;
            ASSERT_TRUE(file.OpenIn(folder, disks.Folder() + names.back(), mode, AtomicFile::Durability::failureSafe));
            ASSERT_TRUE(file.Write(FuseCaseBody(names.back())) && file.FinishWriting() && file.FlushFinished() &&
                        file.Commit())
                << file.GetError().Text();
            ASSERT_EQ(chown((disks.Folder() + names.back()).c_str(), kPerson, kPerson), 0);
        }
        // the person's flush, on a thread of their own (the raw call changes that thread alone)
        Status flushed;
        bool asThePerson = false;
        std::thread person([&] {
            asThePerson = syscall(SYS_setresuid, -1, kPerson, -1) == 0;
            if (!asThePerson)
                return;
            NamesToFlush named;
            for (const std::string& name : names)
                named.NamedFile(folder, disks.Folder() + name);
            flushed = named.FlushFolders();
            syscall(SYS_setresuid, -1, 0, -1);
        });
        person.join();
        ASSERT_TRUE(asThePerson);

        const testsupport::PowerCutDisks::Cut cut = disks.CutNow(dir, std::string("cut-") + folderName);
        ASSERT_EQ(cut.Skip(), "");
        if (flushed) {
            EXPECT_EQ(NotWholeAfterTheCut(cut.folder, names), std::vector<std::string>{}) << "the flush said done";
        }
    }
}

// The same where the folder also holds files written long before (a restore over an earlier one):
// the file flushed in place of the last one named may be one of those, whose flush has nothing of
// its own to write and need not take the folder's new names to the disk. xfs lists a small folder
// in the order its names were given, so the older files come first.
TEST(ExtractOnFuse, NamesAreFlushedWhenTheLastFileNamedIsGoneAmongOlderFiles) {
    testsupport::TempDir dir;
    testsupport::PowerCutDisks disks(dir, "disk", "xfs", true);
    if (!disks.Skip().empty())
        GTEST_SKIP() << disks.Skip();
    for (const bool lastGone : {false, true}) {
        const std::string folderName = lastGone ? "gone" : "kept";
        SCOPED_TRACE(folderName);
        const std::string folderPath = disks.Folder() + folderName;
        std::filesystem::create_directories(folderPath);
        for (int i = 0; i < 3; ++i)
            std::ofstream(folderPath + "/older" + std::to_string(i) + ".txt") << "written long before";
        sync();
        const auto folder = TargetFolder::Hold(UniqueFd(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        ASSERT_TRUE(folder->IsOpen());
        std::vector<std::string> names;
        std::vector<AtomicFile> files(4);
        for (size_t i = 0; i < files.size(); ++i) {
            names.push_back(folderName + "/" + std::to_string(i) + ".txt");
            ASSERT_TRUE(files[i].OpenIn(folder, disks.Folder() + names[i], 0644, AtomicFile::Durability::failureSafe));
            ASSERT_TRUE(files[i].Write(FuseCaseBody(names[i])) && files[i].FinishWriting() && files[i].FlushFinished())
                << files[i].GetError().Text();
        }
        NamesToFlush named;
        for (size_t i = 0; i < files.size(); ++i) {
            ASSERT_TRUE(files[i].Commit()) << files[i].GetError().Text();
            named.Named(folder, disks.Folder() + names[i]);
        }
        if (lastGone) {
            std::filesystem::remove(disks.Folder() + names.back());
            names.pop_back();
        }
        const Status flushed = named.Flush();
        ASSERT_TRUE(flushed) << flushed.GetError().Text();

        const testsupport::PowerCutDisks::Cut cut = disks.CutNow(dir, "cut-" + folderName);
        ASSERT_EQ(cut.Skip(), "");
        EXPECT_EQ(NotWholeAfterTheCut(cut.folder, names), std::vector<std::string>{});
    }
}
