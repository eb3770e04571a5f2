#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "tests/support/DeepFolder.h"
#include "tests/support/DescriptorsTaken.h"
#include "tests/support/HersBelowHis.h"
#include "tests/support/OpenFileLimitGuard.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testsupport::TempDir;

namespace {
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}
size_t FilesIn(const TempDir& dir) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        (void)entry, ++n;
    return n;
}
}  // namespace

TEST(FileUtil, ReadWholeFileReadsBinaryContentAndReportsMissingFiles) {
    TempDir dir;
    std::string data("a\0b\r\nc", 6);
    data += std::string(200000, 'z');
    dir.WriteFile("f.bin", data);
    const Result<std::string> read = ReadWholeFile(dir / "f.bin");
    ASSERT_TRUE(read) << read.GetError().Text();
    EXPECT_EQ(*read, data);
    const Result<std::string> missing = ReadWholeFile(dir / "missing");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.GetError().Text(), "reading " + dir / "missing" + ": No such file or directory");
}

// Anything but a regular file is refused at once: a FIFO would block the reader for ever and a
// link to /dev/zero would fill the memory. A file above the limit is refused too.
TEST(FileUtil, ReadWholeFileReadsOnlyRegularFilesWithinTheLimit) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    std::filesystem::create_directory(dir / "folder");
    dir.WriteFile("ten", "0123456789");
    const struct {
        const char* name;
        uint64_t limit;
        const char* reason;  // empty: read
    } cases[] = {
        {"fifo", kSettingsFileLimit, "not a regular file"},
        {"zero", kSettingsFileLimit, "not a regular file"},
        {"folder", kSettingsFileLimit, "not a regular file"},
        {"ten", 9, "larger than 9 bytes"},
        {"ten", 10, ""},
    };
    for (const auto& c : cases) {
        const Result<std::string> read = ReadWholeFile(dir / c.name, c.limit);
        EXPECT_EQ(read.Ok(), *c.reason == 0) << c.name << ": " << read.GetError().Text();
        if (read) {
            EXPECT_EQ(*read, "0123456789") << c.name;
        } else {
            EXPECT_EQ(read.GetError().Text(), "reading " + dir / c.name + ": " + c.reason);
        }
    }
}

TEST(FileUtil, AtomicWriteReplacesContentKeepsModeAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.WriteFile("Pwd.dat", "old");
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomic(path, "new content").Ok());
    EXPECT_EQ(dir.ReadFile("Pwd.dat"), "new content");
    EXPECT_EQ(ModeOf(path), 0600u) << "an existing file keeps its mode";
    EXPECT_EQ(FilesIn(dir), 1u);

    ASSERT_TRUE(WriteFileAtomic(dir / "secret", "x", 0600).Ok());
    EXPECT_EQ(ModeOf(dir / "secret"), 0600u);
}

// What the program writes holds the user's data (catalogues, status files, logs): a new file is
// the user's alone whatever the umask, like a password file; an old one keeps the mode it has.
TEST(FileUtil, ANewFileIsPrivateToTheUser) {
    TempDir dir;
    const std::string old = dir.WriteFile("old.cfg", "old");
    chmod(old.c_str(), 0640);
    const mode_t mask = umask(022);
    const Status written = WriteFileAtomic(dir / "catalogue.txt", "new");
    const Status rewritten = WriteFileAtomic(old, "new");
    umask(mask);
    ASSERT_TRUE(written.Ok() && rewritten.Ok());
    EXPECT_EQ(ModeOf(dir / "catalogue.txt"), 0600u);
    EXPECT_EQ(ModeOf(old), 0640u);
}

// A finished file put in another's place: the content moves, the place keeps its mode (a new place
// gets a new file's), and a refusal leaves both where they were, saying why.
TEST(FileUtil, AFinishedFileReplacesAnotherOrNothingChanges) {
    TempDir dir;
    const mode_t newFileMode = 0600;
    struct Case {
        const char* name;
        std::function<std::string(TempDir&)> place;  // makes what is in the place, gives its path
        mode_t mode;                                 // the place's mode afterwards; 0: refused
        int code;                                    // the refusal's
    };
    const Case cases[] = {
        {"an old file", [](TempDir& d) { const std::string p = d.WriteFile("list-1", "old"); chmod(p.c_str(), 0640); return p; },
         0640, 0},
        {"no file yet", [](TempDir& d) { return d / "list-2"; }, newFileMode, 0},
        {"a folder with files",
         [](TempDir& d) {
             d.WriteFile("list-3/inside", "kept");
             return d / "list-3";
         },
         0, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = dir.WriteFile(std::string("new-") + c.name, "new content");
        chmod(from.c_str(), 0600);
        const std::string place = c.place(dir);
        const Status replaced = ReplaceFileWith(place, from);
        EXPECT_EQ(replaced.Ok(), c.mode != 0) << replaced.GetError().Text();
        if (c.mode == 0) {
            EXPECT_EQ(replaced.GetError().SystemCode(), c.code);
            EXPECT_EQ(replaced.GetError().Path(), place);
            EXPECT_EQ(dir.ReadFile(std::string("new-") + c.name), "new content");
            EXPECT_TRUE(std::filesystem::is_directory(place));
            continue;
        }
        EXPECT_FALSE(std::filesystem::exists(from));
        EXPECT_EQ(dir.ReadFile(std::filesystem::path(place).filename()), "new content");
        EXPECT_EQ(ModeOf(place), c.mode);
    }
    const Status missing = ReplaceFileWith(dir / "list-1", dir / "none");
    EXPECT_EQ(missing.GetError().SystemCode(), ENOENT);
    EXPECT_EQ(dir.ReadFile("list-1"), "new content");
}

TEST(FileUtil, FailedAtomicWriteLeavesTheOldFileAndSaysWhy) {
    TempDir dir;
    dir.WriteFile("plain", "I am a file");
    // The parent is a regular file: nothing can be created there, whoever we are.
    const Status written = WriteFileAtomic(dir / "plain/child.ini", "data");
    EXPECT_FALSE(written);
    EXPECT_EQ(written.GetError().Path(), dir / "plain/child.ini");
    EXPECT_EQ(written.GetError().SystemCode(), ENOTDIR);
    EXPECT_EQ(dir.ReadFile("plain"), "I am a file");
}

TEST(FileUtil, CopyFileAtomicCopiesEveryByteAcrossItsBlocksAndKeepsTheTargetsMode) {
    TempDir dir;
    std::mt19937 random(7);
    for (const size_t size : {size_t{0}, size_t{1}, size_t{256} << 10, (size_t{256} << 10) + 1, (size_t{1} << 20) - 7}) {
        std::string content(size, '\0');
        for (char& c : content)
            c = static_cast<char>(random());
        const std::string from = dir.WriteFile("source", content);
        const std::string to = dir.WriteFile("LastFilesList.lst", "old catalogue");
        chmod(to.c_str(), 0640);
        ASSERT_TRUE(CopyFileAtomic(from, to).Ok()) << size;
        EXPECT_TRUE(dir.ReadFile("LastFilesList.lst") == content) << size;
        EXPECT_EQ(ModeOf(to), 0640u) << size;
        EXPECT_EQ(FilesIn(dir), 2u) << size;
    }
}

TEST(FileUtil, FailedCopyFileAtomicLeavesTheTargetAsItWasAndSaysWhy) {
    TempDir dir;
    const std::string to = dir.WriteFile("target", "kept");
    mkfifo((dir / "fifo").c_str(), 0600);
    dir.WriteFile("plain", "a file, not a folder");
    struct Case {
        std::string from, to, action;
    } const cases[] = {
        {dir / "missing", to, "reading"},                  // no source: the target is not even opened
        {dir / "fifo", to, "reading"},                     // not a regular file: refused without waiting
        {dir / "plain", dir / "plain/child", "creating"},  // the target's folder cannot take a file
    };
    for (const Case& c : cases) {
        const Status copied = CopyFileAtomic(c.from, c.to);
        ASSERT_FALSE(copied) << c.from;
        EXPECT_EQ(copied.GetError().Action(), c.action) << c.from << ": " << copied.GetError().Text();
    }
    EXPECT_EQ(dir.ReadFile("target"), "kept");
    EXPECT_EQ(FilesIn(dir), 3u) << "no temporary file is left";
}

TEST(FileUtil, AnUncommittedAtomicFileChangesNothing) {
    TempDir dir;
    dir.WriteFile("cfg", "kept");
    {
        AtomicFile file;
        ASSERT_TRUE(file.Open(dir / "cfg"));
        ASSERT_TRUE(file.Write("half of a new"));
    }  // a crash or an error before Commit
    EXPECT_EQ(dir.ReadFile("cfg"), "kept");
    EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(FileUtil, TempFilesAreNewEmptyAndUnique) {
    TempDir dir;
    std::set<std::string> made;
    for (int i = 0; i < 50; ++i) {
        const std::string path = MakeTempFile(dir.Path(), "Lis");
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.rfind(dir.Path() + "/Lis", 0), 0u);
        EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
        EXPECT_TRUE(made.insert(path).second);
        EXPECT_TRUE(std::filesystem::is_empty(path));
    }
    EXPECT_EQ(MakeTempFile(dir / "no/such/folder", "Lis"), "");
}

// The temporary file must fit the folder however long the target's name is, and a file written
// without the flush to disk still appears whole, with the time and mode asked for.
TEST(FileUtil, AtomicFileWithLongestNameTimeAndModeWithoutFlush) {
    TempDir dir;
    const std::string name(255, 'n');  // the longest name a file may have
    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / name, 0444, AtomicFile::Durability::failureSafe)) << file.GetError().Text();
    ASSERT_TRUE(file.Write("content"));
    file.SetModificationTime(1600000000);
    ASSERT_TRUE(file.Commit()) << file.GetError().Text();
    EXPECT_EQ(dir.ReadFile(name), "content");
    struct stat st {};
    ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1600000000);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(FilesIn(dir), 1u);

    AtomicFile refused;
    EXPECT_FALSE(refused.Open(dir / "no/such/folder/f"));
    EXPECT_EQ(refused.GetError().Action(), "creating");
    EXPECT_EQ(refused.GetError().Path(), dir / "no/such/folder/f");
    EXPECT_EQ(refused.GetError().SystemCode(), ENOENT);
}

// A file finished on one thread and named on another: once finished it is closed with its time
// and still not under its name; the commit names it without touching its time, and a file
// finished but never committed leaves nothing behind.
TEST(FileUtil, AFinishedAtomicFileKeepsItsTimeUntilItIsNamed) {
    TempDir dir;
    dir.WriteFile("kept", "old");
    {
        AtomicFile dropped;
        ASSERT_TRUE(dropped.Open(dir / "kept", 0644, AtomicFile::Durability::failureSafe));
        ASSERT_TRUE(dropped.Write("never named"));
        ASSERT_TRUE(dropped.FinishWriting()) << dropped.GetError().Text();
    }
    EXPECT_EQ(dir.ReadFile("kept"), "old");
    EXPECT_EQ(FilesIn(dir), 1u);

    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "named", 0640, AtomicFile::Durability::failureSafe));
    ASSERT_TRUE(file.Write("content"));
    file.SetModificationTime(1500000000);
    ASSERT_TRUE(file.FinishWriting()) << file.GetError().Text();
    EXPECT_FALSE(file.Write("more"));  // finished
    EXPECT_FALSE(std::filesystem::exists(dir / "named"));
    EXPECT_EQ(FilesIn(dir), 1u) << "the finished file shows under no name before it is named";
    std::thread([&] { EXPECT_TRUE(file.Commit()) << file.GetError().Text(); }).join();
    EXPECT_EQ(dir.ReadFile("named"), "content");
    struct stat st {};
    ASSERT_EQ(stat((dir / "named").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1500000000);
    EXPECT_EQ(st.st_size, 7);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesIn(dir), 2u);

    // named over a file of that name, which stays whole until it is replaced
    AtomicFile again;
    ASSERT_TRUE(again.Open(dir / "kept", 0600, AtomicFile::Durability::failureSafe));
    ASSERT_TRUE(again.Write("new"));
    ASSERT_TRUE(again.FinishWriting()) << again.GetError().Text();
    EXPECT_EQ(dir.ReadFile("kept"), "old");
    EXPECT_TRUE(again.Commit()) << again.GetError().Text();
    EXPECT_EQ(dir.ReadFile("kept"), "new");
    EXPECT_EQ(FilesIn(dir), 2u);
}

// Files named one after another as a restore names them, over names taken and free in any order
// (a run over a tree, then new files among old ones): each name gets its own file whole with its
// mode, a name that holds a folder refuses the file and keeps the folder, and nothing else is left.
TEST(FileUtil, FilesNamedInTurnOverTakenAndFreeNamesEachGetTheirOwn) {
    TempDir dir;
    enum class There { Nothing, File, Folder };
    std::vector<std::pair<std::string, There>> names = {
        {"a", There::File}, {"b", There::File}, {"c", There::Nothing}, {"d", There::File},
        {"e", There::Folder}, {"f", There::Nothing}, {"g", There::File}};
    for (int i = 0; i < 150; ++i)  // long runs of each, then every other one
        names.emplace_back("r" + std::to_string(i), i < 70 || (i >= 140 && i % 2) ? There::File : There::Nothing);
    for (const auto& [name, there] : names) {
        if (there == There::File)
            dir.WriteFile(name, "old");
        else if (there == There::Folder)
            dir.WriteFile(name + "/inside", "kept");
    }
    std::thread([&] {  // a thread of its own, as the restore's naming helper
        for (const auto& [name, there] : names) {
            AtomicFile file;
            ASSERT_TRUE(file.Open(dir / name, 0640, AtomicFile::Durability::failureSafe)) << name;
            ASSERT_TRUE(file.Write("new " + name));
            ASSERT_TRUE(file.FinishWriting()) << file.GetError().Text();
            EXPECT_EQ(file.Commit(), there != There::Folder) << name << ": " << file.GetError().Text();
        }
    }).join();
    for (const auto& [name, there] : names) {
        if (there == There::Folder) {
            EXPECT_EQ(dir.ReadFile(name + "/inside"), "kept");
            continue;
        }
        EXPECT_EQ(dir.ReadFile(name), "new " + name);
        EXPECT_EQ(ModeOf(dir / name), 0640u) << name;
    }
    EXPECT_EQ(FilesIn(dir), names.size()) << "no name beside any of them is left";
}

// A file made without a name gets its mode as it is finished: after its owner where that is given,
// and where the owner is refused (a process that may not give files away) still the mode it was
// opened with, never the private one it was made with.
TEST(FileUtil, AnUnnamedFileGetsItsModeWithOrWithoutTheOwnerAskedFor) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    const auto make = [&](const std::string& name, const AtomicFile::Owner& owner) {
        AtomicFile file;
        if (!file.Open(dir / name, 0640, AtomicFile::Durability::failureSafe) || !file.Write("x"))
            return 1;
        file.SetOwner(owner);
        return file.Commit() ? 0 : 2;
    };
    const uid_t other = geteuid() == 0 ? testsupport::kNobody : 0;
    if (geteuid() == 0) {
        ASSERT_EQ(make("given", {other, other, 02750}), 0);
        struct stat st {};
        ASSERT_EQ(stat((dir / "given").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, other);
        EXPECT_EQ(st.st_gid, other);
        EXPECT_EQ(st.st_mode & 07777, 02750u) << "the set-group bit comes after the owner";
        ASSERT_EQ(testsupport::RunAsUser(testsupport::kNobody, [&] { return make("refused", {0, 0, 04750}); }), 0);
    } else {
        ASSERT_EQ(make("refused", {0, 0, 04750}), 0);
    }
    EXPECT_EQ(ModeOf(dir / "refused"), 0640u);
}

TEST(FileUtil, RenameMovesAFolderWholeAndNeverReplacesWhatIsThere) {
    TempDir dir;
    dir.WriteFile("a/inner/f.txt", "x");
    dir.WriteFile("taken/g.txt", "y");
    ASSERT_TRUE(RenamePath(dir / "a", dir / "b").Ok());
    EXPECT_EQ(dir.ReadFile("b/inner/f.txt"), "x");
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));

    const Status refused = RenamePath(dir / "b", dir / "taken");
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.GetError().SystemCode(), EEXIST);
    EXPECT_NE(refused.GetError().Text().find(dir / "taken"), std::string::npos) << refused.GetError().Text();
    EXPECT_EQ(dir.ReadFile("taken/g.txt"), "y");
    EXPECT_EQ(dir.ReadFile("b/inner/f.txt"), "x");
}

// Another user who can write above a file's folder moves the folder away as the file is about to
// be named, and puts one of hers in its place: the file is named in the folder it was made in
// (held open), which is no longer at its path, so it fails, named, for every way of making it (a
// new name and one taken, without a name and under a temporary one); her folder stays empty.
TEST(FileUtil, AFileWhosePathNoLongerHoldsItOnceNamedFails) {
    TempDir dir;
    const struct {
        const char* name;
        AtomicFile::Durability durability;
        bool taken;
    } cases[] = {
        {"unnamed", AtomicFile::Durability::failureSafe, false},
        {"unnamed-over", AtomicFile::Durability::failureSafe, true},
        {"replace-over", AtomicFile::Durability::replaceSafe, true},
        {"temporary", AtomicFile::Durability::crashSafe, false},
        {"temporary-over", AtomicFile::Durability::crashSafe, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir / c.name;
        const std::string path = folder + "/file";
        if (c.taken)
            dir.WriteFile(std::string(c.name) + "/file", "old");
        else
            std::filesystem::create_directory(folder);
        AtomicFile file;
        ASSERT_TRUE(file.Open(path, 0600, c.durability));
        ASSERT_TRUE(file.Write("new"));
        AtomicFile::WrittenHook = [&](const std::string&) {
            std::filesystem::rename(folder, folder + " moved");
            std::filesystem::create_directory(folder);
        };
        EXPECT_FALSE(file.Commit());
        AtomicFile::WrittenHook = nullptr;
        EXPECT_EQ(file.GetError().Path(), path);
        EXPECT_EQ(file.GetError().ReasonCode(), platform::ErrorReason::NameNotHeld);
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        EXPECT_EQ(dir.ReadFile(std::string(c.name) + " moved/file"), "new");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + " moved"), {}), 1) << "nothing beside it";
    }
}

// A path whose ".." follows a link ("dir/to/../file", "to" a link to "real/sub"): the file is made
// where the system leads that path ("real/file"), and the same path holds it once named, so the
// save succeeds; untouched, nothing else changes (no "dir/file").
TEST(FileUtil, AFileSavedThroughDotDotAfterALinkIsNamedWhereThePathLeads) {
    TempDir dir;
    std::filesystem::create_directories(dir / "real/sub");
    std::filesystem::create_directory_symlink(dir / "real/sub", dir / "to");
    const std::string path = dir / "to/../file";
    const Status saved = WriteFileAtomic(path, "new");
    EXPECT_TRUE(saved) << saved.GetError().Text();
    EXPECT_EQ(dir.ReadFile("real/file"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "file"));
}

// The same where the file's path is longer than the system looks up in one call (a deep tree
// extracted): the path is looked at a part at a time, and the file fails.
TEST(FileUtil, AFileWhosePathIsTooLongToLookUpAtOnceFailsOnceItsFolderMovedAway) {
    TempDir dir;
    const std::string top = dir / "top";
    ASSERT_TRUE(std::filesystem::create_directory(top));
    for (const AtomicFile::Durability durability :
         {AtomicFile::Durability::failureSafe, AtomicFile::Durability::crashSafe}) {
        SCOPED_TRACE(static_cast<int>(durability));
        testsupport::DeepFolder deep = testsupport::MakeDeepFolder(top);
        ASSERT_TRUE(deep.held);
        AtomicFile file;
        ASSERT_TRUE(file.OpenIn(std::move(deep.held), deep.path + "/file", 0600, durability));
        ASSERT_TRUE(file.Write("new"));
        AtomicFile::WrittenHook = [&](const std::string&) {
            std::filesystem::rename(top, top + " moved");
            std::filesystem::create_directory(top);
        };
        EXPECT_FALSE(file.Commit());
        AtomicFile::WrittenHook = nullptr;
        EXPECT_EQ(file.GetError().ReasonCode(), platform::ErrorReason::NameNotHeld);
        EXPECT_TRUE(std::filesystem::is_empty(top));
        EXPECT_TRUE(RemoveTree(top + " moved").Ok());
    }
}

// A user's extraction into her folder below one of another user's: he moves her folder away as
// her file is about to be named and takes her right to search his folder. The path cannot be
// looked at, so nothing shows the file at its name: it fails.
TEST(FileUtil, AFileWhosePathCannotBeLookedAtOnceNamedFails) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of another user's below a folder of the super user's";
    TempDir dir;
    testsupport::HersBelowHis place(dir.Path());
    ASSERT_TRUE(place.ready);
    const int named = testsupport::RunAsUser(testsupport::kNobody, [&] {
        AtomicFile file;
        if (!file.Open(place.hers + "/file", 0600, AtomicFile::Durability::replaceSafe) || !file.Write("new"))
            return 2;
        AtomicFile::WrittenHook = [&](const std::string&) { place.move.Ask(); };
        return !file.Commit() && file.GetError().ReasonCode() == platform::ErrorReason::NameNotHeld ? 0 : 1;
    });
    EXPECT_TRUE(place.move.Acted());
    EXPECT_EQ(named, 0) << "2: not written; 1: named, or failed for another reason";
    EXPECT_EQ(testsupport::ReadWholeFile(place.moved + "/file"), "new");
}

// A file named when no descriptor is free beside its own and its folder's (a process at its limit
// of open files): its path is looked at with the descriptor the file held, and the file is named
// whole. One closed before (written under a temporary name) leaves none to look with: it fails for
// the want of descriptors, told as that, never as taken from its name.
TEST(FileUtil, AFileNamedWithNoDescriptorFreeIsNamedWhole) {
    TempDir dir;
    testsupport::OpenFileLimitGuard low(64);
    ASSERT_TRUE(low.Ok());
    const struct {
        const char* name;
        AtomicFile::Durability durability;
        bool taken;
        bool named;
    } cases[] = {
        {"unnamed", AtomicFile::Durability::failureSafe, false, true},
        {"unnamed-over", AtomicFile::Durability::failureSafe, true, true},
        {"replace-over", AtomicFile::Durability::replaceSafe, true, true},
        {"temporary", AtomicFile::Durability::crashSafe, false, false},
    };
    // the sanitizers' type check asks for a descriptor the first time it meets a type (the folder
    // a file lets go of as it is named): met once here, while descriptors are free
    ASSERT_TRUE(WriteFileAtomic(dir / "first", "first"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        if (c.taken)
            dir.WriteFile(c.name, "old");
        AtomicFile file;
        ASSERT_TRUE(file.Open(path, 0600, c.durability));
        ASSERT_TRUE(file.Write("new"));
        std::optional<testsupport::DescriptorsTaken> taken;
        AtomicFile::WrittenHook = [&](const std::string&) { taken.emplace(0); };
        EXPECT_EQ(file.Commit(), c.named) << file.GetError().Text();
        AtomicFile::WrittenHook = nullptr;
        taken.reset();
        if (!c.named) {
            EXPECT_EQ(file.GetError().SystemCode(), EMFILE) << file.GetError().Text();
        }
        EXPECT_EQ(dir.ReadFile(c.name), "new");
    }
}
