#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/NamingBatches.h"
#include "tests/support/BindMount.h"
#include "tests/support/DeepFolder.h"
#include "tests/support/DescriptorsTaken.h"
#include "tests/support/FuseMount.h"
#include "tests/support/HersBelowHis.h"
#include "tests/support/LoopMount.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/OpenFileLimitGuard.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace platform;
using namespace std::chrono_literals;
using testsupport::WaitFor;

namespace {

namespace fs = std::filesystem;

// A file written whole without its name, as an extraction hands it on.
AtomicFile Written(const std::string& path, const std::string& content) {
    AtomicFile file;
    EXPECT_TRUE(file.Open(path, 0644, AtomicFile::Durability::failureSafe)) << file.GetError().Text();
    EXPECT_TRUE(file.Write(content));
    EXPECT_TRUE(file.FinishWriting());
    return file;
}

std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

NamingBatches::Bounds FilesAtOnce(size_t files) {
    NamingBatches::Bounds bounds;
    bounds.files = files;
    bounds.most = files;
    bounds.age = 1h;
    return bounds;
}

}  // namespace

// Nothing is named before its batch is complete; then the batch's files are named, new and over
// older files alike, and Finish names the batch in hand.
TEST(NamingBatches, NamesABatchOnlyOnceItIsComplete) {
    testsupport::TempDir tmp;
    const std::string folder = tmp.Path() + "/";
    std::ofstream(folder + "b.txt") << "older b";
    NamingBatches batches(FilesAtOnce(3));
    batches.Add(Written(folder + "a.txt", "new a"), 5);
    batches.Add(Written(folder + "b.txt", "new b"), 5);
    EXPECT_FALSE(fs::exists(folder + "a.txt"));
    EXPECT_EQ(Content(folder + "b.txt"), "older b");
    EXPECT_EQ(batches.Batches(), 0u);
    batches.Add(Written(folder + "c.txt", "new c"), 5);
    EXPECT_EQ(batches.Batches(), 1u);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder + "c.txt"); }));
    EXPECT_EQ(Content(folder + "a.txt"), "new a");
    EXPECT_EQ(Content(folder + "b.txt"), "new b");

    batches.Add(Written(folder + "d.txt", "new d"), 5);
    EXPECT_FALSE(fs::exists(folder + "d.txt"));
    EXPECT_TRUE(batches.Finish().Ok());
    EXPECT_EQ(Content(folder + "d.txt"), "new d");
    EXPECT_EQ(batches.Batches(), 2u);
    EXPECT_TRUE(batches.TakeFailures().empty());
    int names = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(folder))
        ++names;
    EXPECT_EQ(names, 4) << "a name left beside a replaced file";
}

// A batch is complete by its bytes too, and by its age once the helper has nothing to name.
TEST(NamingBatches, ABatchIsCompleteByItsBytesOrItsAge) {
    testsupport::TempDir tmp;
    const std::string folder = tmp.Path() + "/";
    NamingBatches::Bounds bounds = FilesAtOnce(1000);
    bounds.bytes = 100;
    {
        NamingBatches batches(bounds);
        batches.Add(Written(folder + "small.txt", "s"), 1);
        EXPECT_EQ(batches.Batches(), 0u);
        batches.Add(Written(folder + "large.txt", std::string(100, 'l')), 100);
        EXPECT_EQ(batches.Batches(), 1u);
        EXPECT_TRUE(WaitFor([&] { return fs::exists(folder + "large.txt") && fs::exists(folder + "small.txt"); }));
    }
    bounds.bytes = 1 << 20;
    bounds.age = 1ms;
    NamingBatches batches(bounds);
    batches.Add(Written(folder + "first.txt", "1"), 1);
    std::this_thread::sleep_for(5ms);  // at least the batch's age: never too short on a busy machine
    batches.Add(Written(folder + "second.txt", "2"), 1);
    // On a busy machine the first file's own Add can outlast the age and hand it on alone; the
    // second then begins a batch of its own, named by Finish. Either way the first is named
    // without Finish, by its batch's age.
    EXPECT_GE(batches.Batches(), 1u);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder + "first.txt"); }));
    EXPECT_TRUE(batches.Finish().Ok());
    EXPECT_EQ(Content(folder + "second.txt"), "2");
}

// A file whose name cannot be given is told with its path and bytes, and the others are named;
// files of a batch never complete are discarded with the object, never named.
TEST(NamingBatches, TellsTheFilesItCouldNotNameAndNamesNoneItWasNotAsked) {
    testsupport::TempDir tmp;
    const std::string folder = tmp.Path() + "/";
    fs::create_directories(folder + "taken/by a folder");
    {
        NamingBatches batches(FilesAtOnce(10));
        batches.Add(Written(folder + "before.txt", "before"), 6);
        batches.Add(Written(folder + "taken", "a file where a folder is"), 24);
        batches.Add(Written(folder + "after.txt", "after"), 5);
        EXPECT_TRUE(batches.Finish().Ok());
        const std::vector<NamingBatches::Failure> failures = batches.TakeFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, folder + "taken");
        EXPECT_EQ(failures[0].bytes, 24u);
        EXPECT_FALSE(failures[0].error.Text().empty());
        EXPECT_TRUE(fs::is_directory(folder + "taken"));
        EXPECT_EQ(Content(folder + "before.txt"), "before");
        EXPECT_EQ(Content(folder + "after.txt"), "after");
        EXPECT_TRUE(batches.TakeFailures().empty());
    }
    {
        NamingBatches batches(FilesAtOnce(10));
        batches.Add(Written(folder + "never.txt", "never named"), 11);
    }
    EXPECT_FALSE(fs::exists(folder + "never.txt"));
}

// A tree replaced batch after batch, its names shared out among threads once they take old files'
// places: every file holds its newest content, a name given twice in one batch keeps the later
// file, a name that cannot be given fails alone, and the failures are told in the order the files
// came, whichever thread named them.
TEST(NamingBatches, ATreeReplacedInLargeBatchesHoldsEachNamesLastFile) {
    testsupport::TempDir tmp;
    constexpr int kFolders = 12;
    constexpr int kFiles = 60;
    const auto name = [&](int folder, const std::string& file) {
        return tmp.Path() + "/d" + std::to_string(folder) + "/" + file;
    };
    for (int d = 0; d < kFolders; ++d)
        fs::create_directories(tmp.Path() + "/d" + std::to_string(d));
    NamingBatches::Bounds bounds = FilesAtOnce(kFolders * kFiles);
    bounds.namingShares = 3;  // whatever the cores
    NamingBatches batches(bounds);
    for (const std::string round : {"old", "one", "two"}) {
        for (int d = 0; d < kFolders; ++d) {
            for (int f = 0; f < kFiles; ++f) {
                std::string file = "f" + std::to_string(f);
                std::string content = round;
                if (round == "two" && d == 5 && f == 10) {
                    file = "f0";  // f0 again, after its first file of this batch
                    content = "two again";
                } else if (round == "two" && (d == 2 || d == 9) && f == kFiles - 1) {
                    file = "taken";
                    fs::create_directories(name(d, "taken/by a folder"));
                }
                batches.Add(Written(name(d, file), content), content.size());
            }
        }
        ASSERT_TRUE(WaitFor([&] { return Content(name(kFolders - 1, "f0")) == round; })) << round;
    }
    EXPECT_TRUE(batches.Finish().Ok());
    const std::vector<NamingBatches::Failure> failures = batches.TakeFailures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].path, name(2, "taken"));
    EXPECT_EQ(failures[1].path, name(9, "taken"));
    for (int d = 0; d < kFolders; ++d) {
        for (int f = 0; f < kFiles; ++f) {
            const std::string file = "f" + std::to_string(f);
            std::string expected = "two";
            if (d == 5 && f == 0)
                expected = "two again";
            else if ((d == 5 && f == 10) || ((d == 2 || d == 9) && f == kFiles - 1))
                expected = "one";
            EXPECT_EQ(Content(name(d, file)), expected) << d << "/" << file;
        }
    }
}

// A folder's files handed on under two spellings of its path ("d/x" and "d//x"): they are one
// folder's files all the same, named in the order they came, so the later file keeps each name
// given twice even while the earlier one's naming is held back.
TEST(NamingBatches, ANameGivenTwiceUnderTwoSpellingsOfItsFolderKeepsTheLaterFile) {
    constexpr int kFiles = 300;
    for (const std::string spelling : {"//", "/./"}) {
        SCOPED_TRACE(spelling);
        testsupport::TempDir tmp;
        const std::string folder = tmp.Path() + "/d";
        fs::create_directories(folder);
        for (int f = 0; f < kFiles; ++f)
            std::ofstream(folder + "/f" + std::to_string(f)) << "old";
        NamingBatches::Bounds bounds = FilesAtOnce(2 * kFiles);
        bounds.namingShares = 3;  // whatever the cores
        NamingBatches batches(bounds);
        const auto addAll = [&](const std::string& in, const std::string& content) {
            for (int f = 0; f < kFiles; ++f)
                batches.Add(Written(in + "f" + std::to_string(f), content), content.size());
        };
        addAll(folder + "/", "one");  // over old files: the next batch may be shared out
        addAll(folder + "/", "one");
        batches.NameAll();  // the naming helper done with the batch before the hook changes
        // the earlier f0 waits, a while at most, for a later one named before it
        AtomicFile::WrittenHook = [&](const std::string& path) {
            if (path == folder + "/f0")
                WaitFor([&] { return Content(folder + "/f0") == "two later"; }, 2s);
        };
        addAll(folder + "/", "two");
        addAll(folder + spelling, "two later");
        EXPECT_TRUE(batches.Finish().Ok());
        AtomicFile::WrittenHook = nullptr;
        EXPECT_TRUE(batches.TakeFailures().empty());
        int earlier = 0;
        for (int f = 0; f < kFiles; ++f)
            earlier += Content(folder + "/f" + std::to_string(f)) != "two later";
        EXPECT_EQ(earlier, 0) << "names left holding the earlier file";
    }
}

// One folder reached at a second place: through a link to it, through ".." ("m/../d"), a bind
// mount (the same device and inode) or a FUSE mirror of it (bindfs: a device and inode of its
// own). A name given there and at the folder's own place keeps the later file, in either order,
// whichever place's files came first in the batch.
TEST(NamingBatches, ANameGivenTwiceThroughASecondPlaceOfItsFolderKeepsTheLaterFile) {
    enum class Place { link, dotDot, bind, fuse };
    struct Case {
        const char* name;
        Place how;
        bool secondFirst;  // the batch's first file lies at the second place
    };
    for (const Case c : {Case{"link", Place::link, true}, Case{"dot-dot", Place::dotDot, true},
                         Case{"bind mount", Place::bind, true}, Case{"FUSE mirror", Place::fuse, true},
                         Case{"FUSE mirror, its own place first", Place::fuse, false}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir tmp;
        const std::string folder = tmp.Path() + "/d";
        const std::string second = c.how == Place::dotDot ? tmp.Path() + "/m/../d" : tmp.Path() + "/m";
        fs::create_directories(folder);
        if (c.how == Place::link)
            fs::create_directory_symlink(folder, tmp.Path() + "/m");
        else
            fs::create_directories(tmp.Path() + "/m");
        std::ofstream(folder + "/f0") << "old";
        std::optional<testsupport::FuseMount> fuse;
        std::optional<testsupport::BindMount> bind;
        if (c.how == Place::fuse)
            fuse.emplace(folder, second);
        else if (c.how == Place::bind)
            bind.emplace(folder, second);
        const std::string skip = fuse ? fuse->Skip() : bind ? bind->Skip() : std::string();
        if (!skip.empty())
            GTEST_SKIP() << skip;
        NamingBatches::Bounds bounds = FilesAtOnce(3);
        bounds.namingShares = 1;
        NamingBatches batches(bounds);
        const std::string first = c.secondFirst ? second : folder;
        const std::string then = c.secondFirst ? folder : second;
        batches.Add(Written(first + "/other", "other"), 5);
        batches.Add(Written(then + "/f0", "earlier"), 7);
        batches.Add(Written(first + "/f0", "later"), 5);
        EXPECT_TRUE(batches.Finish().Ok());
        EXPECT_TRUE(batches.TakeFailures().empty());
        EXPECT_EQ(Content(folder + "/f0"), "later");
    }
}

// A user's restore over her tree where the system lets her process start no more threads (her
// limit of processes reached): the batch that would be shared out is named all the same, every
// name holding its newest file.
TEST(NamingBatches, NamesOverOldFilesWhereNoMoreThreadsCanStart) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a restore of another user's, whom the limit binds";
    testsupport::TempDir tmp;
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
    const std::string hers = tmp.Path() + "/hers/";
    ASSERT_TRUE(fs::create_directory(hers));
    ASSERT_EQ(chown(hers.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    constexpr int kFolders = 3;
    constexpr int kFiles = 200;
    const auto name = [&](int d, int f) { return hers + "d" + std::to_string(d) + "/f" + std::to_string(f); };
    const int restored = testsupport::RunAsUser(testsupport::kNobody, [&] {
        for (int d = 0; d < kFolders; ++d) {
            fs::create_directory(hers + "d" + std::to_string(d));
            for (int f = 0; f < kFiles; ++f)
                std::ofstream(name(d, f)) << "old";
        }
        NamingBatches::Bounds bounds = FilesAtOnce(kFolders * kFiles);
        bounds.namingShares = 3;  // whatever the cores
        NamingBatches batches(bounds);
        const auto addAll = [&](const std::string& content) {
            for (int d = 0; d < kFolders; ++d)
                for (int f = 0; f < kFiles; ++f)
                    batches.Add(Written(name(d, f), content), content.size());
        };
        addAll("one");  // over old files: the next batch would be shared out
        batches.NameAll();
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0)
            return 2;
        addAll("two");
        if (!batches.Finish().Ok() || !batches.TakeFailures().empty())
            return 3;
        for (int d = 0; d < kFolders; ++d)
            for (int f = 0; f < kFiles; ++f)
                if (Content(name(d, f)) != "two")
                    return 4;
        return 0;
    });
    EXPECT_EQ(restored, 0) << "-1: the process ended by a signal";
}

// Another user who can write above a folder moves it away while its files are being named, after
// the first of them, and puts a folder of hers in its place: every file named there in that batch
// (before her move and after it, new and over an older file) is away from its name and is told as
// not named; her folder stays empty, and the file of another folder is named.
TEST(NamingBatches, AFolderMovedAwayWhileItsFilesAreNamedFailsEveryFileNamedThere) {
    testsupport::TempDir tmp;
    const std::string top = tmp.Path() + "/";
    fs::create_directories(top + "mine");
    fs::create_directories(top + "other");
    std::ofstream(top + "mine/b.txt") << "older b";
    const auto held = std::make_shared<const UniqueFd>(open((top + "mine").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(*held);
    const auto writtenIn = [&](const std::string& name) {
        AtomicFile file;
        EXPECT_TRUE(file.OpenIn(held, top + "mine/" + name, 0644, AtomicFile::Durability::failureSafe));
        EXPECT_TRUE(file.Write("new " + name));
        EXPECT_TRUE(file.FinishWriting());
        return file;
    };
    bool moved = false;
    AtomicFile::WrittenHook = [&](const std::string& path) {
        if (moved || path != top + "mine/b.txt")
            return;
        moved = true;
        fs::rename(top + "mine", top + "moved");
        fs::create_directory(top + "mine");
    };
    NamingBatches batches(FilesAtOnce(10));
    batches.Add(writtenIn("a.txt"), 5);
    batches.Add(writtenIn("b.txt"), 5);
    batches.Add(Written(top + "other/d.txt", "new d"), 5);
    batches.Add(writtenIn("c.txt"), 5);
    EXPECT_TRUE(batches.Finish().Ok());
    AtomicFile::WrittenHook = nullptr;
    ASSERT_TRUE(moved);
    const std::vector<NamingBatches::Failure> failures = batches.TakeFailures();
    ASSERT_EQ(failures.size(), 3u);
    for (size_t i = 0; i < failures.size(); ++i) {
        const std::string name = std::string(1, static_cast<char>('a' + i)) + ".txt";
        EXPECT_EQ(failures[i].path, top + "mine/" + name);
        EXPECT_EQ(failures[i].error.ReasonCode(), platform::ErrorReason::NameNotHeld);
        EXPECT_EQ(Content(top + "moved/" + name), "new " + name);
    }
    EXPECT_TRUE(fs::is_empty(top + "mine"));
    EXPECT_EQ(Content(top + "other/d.txt"), "new d");
}

// "a.txt" and "b.txt" written in the folder held open, at `folder`, and handed on in one batch;
// `meanwhile` done as the second is about to be named. The files not named.
std::vector<NamingBatches::Failure> NamedInOneBatch(const std::shared_ptr<const UniqueFd>& held,
                                                    const std::string& folder, const std::function<void()>& meanwhile) {
    bool done = false;
    AtomicFile::WrittenHook = [&](const std::string& path) {
        if (done || path != folder + "/b.txt")
            return;
        done = true;
        meanwhile();
    };
    NamingBatches batches(FilesAtOnce(10));
    for (const std::string name : {"a.txt", "b.txt"}) {
        AtomicFile file;
        EXPECT_TRUE(file.OpenIn(held, folder + "/" + name, 0644, AtomicFile::Durability::failureSafe));
        EXPECT_TRUE(file.Write("new " + name));
        EXPECT_TRUE(file.FinishWriting());
        batches.Add(std::move(file), 5);
    }
    EXPECT_TRUE(batches.Finish().Ok());
    AtomicFile::WrittenHook = nullptr;
    EXPECT_TRUE(done);
    return batches.TakeFailures();
}

// Both files failed as not named.
bool BothNotNamed(const std::vector<NamingBatches::Failure>& failures) {
    return failures.size() == 2 && failures[0].error.ReasonCode() == platform::ErrorReason::NameNotHeld &&
           failures[1].error.ReasonCode() == platform::ErrorReason::NameNotHeld;
}

// The same move where the folder's path is longer than the system looks up in one call (a deep
// tree restored): the path is looked at a part at a time, and every file named there fails.
TEST(NamingBatches, AFolderMovedAwayFailsItsFilesAlsoWhereItsPathIsTooLongToLookUpAtOnce) {
    testsupport::TempDir tmp;
    const std::string top = tmp / "top";
    ASSERT_TRUE(fs::create_directory(top));
    testsupport::DeepFolder deep = testsupport::MakeDeepFolder(top);
    ASSERT_TRUE(deep.held);
    const auto held = std::make_shared<const UniqueFd>(std::move(deep.held));
    EXPECT_TRUE(BothNotNamed(NamedInOneBatch(held, deep.path, [&] {
        fs::rename(top, top + " moved");
        fs::create_directory(top);
    })));
    EXPECT_TRUE(fs::is_empty(top));
    EXPECT_TRUE(RemoveTree(top + " moved").Ok());
}

// A user's restore into her folder below one of another user's: he moves her folder away while
// its files are named and takes her right to search his folder. The path cannot be looked at, so
// nothing shows the files at their names: they fail.
TEST(NamingBatches, FilesOfAFolderWhosePathCannotBeLookedAtFail) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a restore of another user's below a folder of the super user's";
    testsupport::TempDir tmp;
    testsupport::HersBelowHis place(tmp.Path());
    ASSERT_TRUE(place.ready);
    const int restored = testsupport::RunAsUser(testsupport::kNobody, [&] {
        const auto held =
            std::make_shared<const UniqueFd>(open(place.hers.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return *held && BothNotNamed(NamedInOneBatch(held, place.hers, [&] { place.move.Ask(); })) ? 0 : 1;
    });
    EXPECT_TRUE(place.move.Acted());
    EXPECT_EQ(restored, 0) << "a file counted as named";
}

// While one batch is named and the next is flushed, the one after grows past `files` rather than
// waiting, up to `most`: a slow flush is paid once for more files, and no more than three batches
// are held.
TEST(NamingBatches, ABatchGrowsWhileTheHelpersAreBusyUpToItsMost) {
    testsupport::TempDir tmp;
    const std::string folder = tmp.Path() + "/";
    NamingBatches::Bounds bounds = FilesAtOnce(2);
    bounds.most = 6;
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    AtomicFile::WrittenHook = [&](const std::string& path) {
        if (!path.ends_with("first.txt"))
            return;
        std::unique_lock waiting(lock);
        held = true;
        changed.notify_all();
        changed.wait(waiting, [&] { return release; });
    };
    {
        NamingBatches batches(bounds);
        batches.Add(Written(folder + "first.txt", "1"), 1);
        batches.Add(Written(folder + "second.txt", "2"), 1);
        {
            std::unique_lock waiting(lock);
            changed.wait(waiting, [&] { return held; });  // the first batch is being named
        }
        // the flushing helper is idle: the second batch goes at its files
        batches.Add(Written(folder + "third.txt", "3"), 1);
        batches.Add(Written(folder + "fourth.txt", "4"), 1);
        EXPECT_EQ(batches.Batches(), 2u);
        for (int i = 0; i < 5; ++i)
            batches.Add(Written(folder + "more" + std::to_string(i), "m"), 1);
        EXPECT_EQ(batches.Batches(), 2u) << "the third batch went at its files, not its most";
        EXPECT_FALSE(fs::exists(folder + "third.txt")) << "named before the batch before it";
        {
            const std::lock_guard released(lock);
            release = true;
        }
        changed.notify_all();
        batches.Add(Written(folder + "sixth", "6"), 1);  // its most: handed once the second is taken
        EXPECT_EQ(batches.Batches(), 3u);
        EXPECT_TRUE(batches.Finish().Ok());
    }
    AtomicFile::WrittenHook = nullptr;
    for (const char* name : {"first.txt", "fourth.txt", "more4", "sixth"})
        EXPECT_TRUE(fs::exists(folder + name)) << name;
}

// A file handed on when no descriptor is free for its file system's own (a process at its limit of
// open files) is flushed through its own descriptor and named, and the end flushes its file system
// again: nothing fails for a descriptor that could not be had.
TEST(NamingBatches, AFileHandedOnWithNoDescriptorFreeIsNamed) {
    testsupport::TempDir tmp;
    const std::string folder = tmp.Path() + "/";
    testsupport::OpenFileLimitGuard low(64);
    ASSERT_TRUE(low.Ok());
    NamingBatches batches(FilesAtOnce(3));
    AtomicFile first = Written(folder + "a.txt", "new a");
    AtomicFile second = Written(folder + "b.txt", "new b");
    {
        const testsupport::DescriptorsTaken taken(0);
        batches.Add(std::move(first), 5);
        batches.Add(std::move(second), 5);
    }
    EXPECT_TRUE(batches.Finish().Ok());
    EXPECT_TRUE(batches.TakeFailures().empty());
    EXPECT_EQ(Content(folder + "a.txt"), "new a");
    EXPECT_EQ(Content(folder + "b.txt"), "new b");
}

// A folder's path that the naming helper cannot look at for want of descriptors (none can be opened
// once the batch's file is named) is looked at again once the writer waits for the batches, rather
// than failing the file named there; while it waits, the helper gives back the descriptor it kept
// on the file system, and the end flushes that file system through its folder.
TEST(NamingBatches, AFolderLookShortOfDescriptorsIsMadeAgainOnceTheWriterWaits) {
    testsupport::TempDir tmp;
    const std::string folder = tmp.Path() + "/";
    NamingBatches batches(FilesAtOnce(1));
    std::atomic<bool> lowered{false};
    bool givenBack = false;
    {
        const testsupport::OpenFileLimitGuard limits(testsupport::OpenFileLimitGuard::Soft());  // put back after it
        AtomicFile::WrittenHook = [&lowered](const std::string&) {
            // no descriptor but the standard three may be opened from now on, whatever is closed
            struct rlimit limit {};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 3;
            setrlimit(RLIMIT_NOFILE, &limit);
            lowered = true;
        };
        AtomicFile file = Written(folder + "a.txt", "new a");
        const int kept = fcntl(0, F_DUPFD_CLOEXEC, 0);  // the number the batch's own descriptor takes
        close(kept);
        batches.Add(std::move(file), 5);
        EXPECT_TRUE(WaitFor([&lowered] { return lowered.load(); }));
        givenBack = WaitFor([kept] { return fcntl(kept, F_GETFD) == -1; });
    }
    AtomicFile::WrittenHook = nullptr;
    EXPECT_TRUE(givenBack) << "the helper kept its descriptor";
    EXPECT_TRUE(batches.Finish().Ok());
    for (const NamingBatches::Failure& failure : batches.TakeFailures())
        ADD_FAILURE() << failure.error.Text();
    EXPECT_EQ(Content(folder + "a.txt"), "new a");
}

// What the batches give back to a writer short of descriptors: every file taken named and closed,
// and the descriptor kept on each file system for the end's flush; nothing where they held nothing
// (there is then nothing to wait for). The end still flushes each file system written to.
TEST(NamingBatches, GiveBackDescriptorsNamesEveryFileAndSaysWhetherAnyWasHeld) {
    testsupport::TempDir tmp;
    const std::string folder = tmp.Path() + "/";
    NamingBatches batches(FilesAtOnce(100));
    EXPECT_FALSE(batches.GiveBackDescriptors());
    batches.Add(Written(folder + "a.txt", "new a"), 5);
    EXPECT_FALSE(fs::exists(folder + "a.txt"));
    EXPECT_TRUE(batches.GiveBackDescriptors());
    EXPECT_EQ(Content(folder + "a.txt"), "new a");
    EXPECT_EQ(testsupport::DescriptorsBelow(tmp.Path()), std::vector<std::string>{});
    EXPECT_FALSE(batches.GiveBackDescriptors());
    batches.Add(Written(folder + "b.txt", "new b"), 5);
    EXPECT_TRUE(batches.Finish().Ok());
    EXPECT_TRUE(batches.TakeFailures().empty());
    EXPECT_EQ(Content(folder + "b.txt"), "new b");
}

// Through a FUSE mirror, which passes no flush of a whole file system on to the disk below, the
// data of each file are on that disk before its name, though its writer flushed none: a power cut
// once the names are given (another program's flush commits them, as a journal does on its own)
// finds every named file whole, in each of its folders. (The disk's journal commits only when
// asked, and no write-back starts at a rename: what was not flushed is not on the copy.)
TEST(NamingBatches, OnAFuseMirrorEachFileIsOnTheDiskBelowBeforeItsName) {
    testsupport::TempDir dir;
    testsupport::LoopMount disk(dir, dir / "disk", "QB_NAMING", "ext4", "commit=300,noauto_da_alloc");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    fs::create_directories(disk.MountPoint() + "/set");
    testsupport::FuseMount mirror(disk.MountPoint() + "/set", dir / "mirror");
    if (!mirror.Skip().empty())
        GTEST_SKIP() << mirror.Skip();
    constexpr int kFiles = 240;
    // a folder's files one after another, as an extraction writes them
    const auto name = [](int i) { return "/f" + std::to_string(i / 80) + "/file" + std::to_string(i); };
    const auto content = [](int i) { return std::string(3000 + i, static_cast<char>('a' + i % 26)); };
    // each folder held open for all its files, as an extraction holds it
    std::vector<std::shared_ptr<const UniqueFd>> folders;
    for (int f = 0; f < 3; ++f) {
        const std::string folder = mirror.MountPoint() + "/f" + std::to_string(f);
        fs::create_directories(folder);
        folders.push_back(std::make_shared<const UniqueFd>(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    }
    NamingBatches batches(FilesAtOnce(kFiles / 2));
    for (int i = 0; i < kFiles; ++i) {
        AtomicFile file;
        ASSERT_TRUE(file.OpenIn(folders[i / 80], mirror.MountPoint() + name(i), 0644, AtomicFile::Durability::failureSafe));
        ASSERT_TRUE(file.Write(content(i)) && file.FinishWriting());
        batches.Add(std::move(file), content(i).size());
    }
    folders.clear();
    batches.NameAll();
    EXPECT_TRUE(batches.TakeFailures().empty());
    EXPECT_EQ(batches.Batches(), 2u);
    {
        std::ofstream(disk.MountPoint() + "/other") << "x";
        const UniqueFd other(open((disk.MountPoint() + "/other").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(fsync(other.Get()), 0);
    }

    const auto cut = testsupport::LoopMount::AfterPowerCut(disk, dir, dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    int named = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = cut->MountPoint() + "/set" + name(i);
        if (!fs::exists(path))
            continue;
        ++named;
        EXPECT_TRUE(Content(path) == content(i)) << name(i) << " is not whole";
    }
    EXPECT_EQ(named, kFiles);  // the names were committed
    EXPECT_TRUE(batches.Finish().Ok());
}
