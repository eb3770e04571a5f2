#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/core/Thread.h"
#include "platform/core/WriteBackPacer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace platform;
using namespace std::chrono_literals;
using testsupport::WaitFor;

// Rounds come at the interval and flush each file system once, whatever the number of its folders;
// a folder not there yet is looked for again each round, and one never made flushes nothing.
TEST(WriteBackPacer, FlushesEachFileSystemOnceARoundAndFindsFoldersMadeLater) {
    testsupport::TempDir tmp;
    const std::string one = tmp.Path() + "/one";
    const std::string two = tmp.Path() + "/two";
    const std::string later = tmp.Path() + "/later";
    ::mkdir(one.c_str(), 0700);
    ::mkdir(two.c_str(), 0700);
    {
        const WriteBackPacer pacer({tmp.Path() + "/never", later}, 5ms);
        ASSERT_TRUE(WaitFor([&] { return pacer.Rounds() >= 2; }));
        EXPECT_EQ(pacer.FileSystemsFlushed(), 0u) << "no folder there to flush";
        ::mkdir(later.c_str(), 0700);
        EXPECT_TRUE(WaitFor([&] { return pacer.FileSystemsFlushed() == 1; })) << "the folder made later";
    }
    const WriteBackPacer pacer({one, two, later}, 5ms);
    ASSERT_TRUE(WaitFor([&] { return pacer.Rounds() >= 2; }));
    EXPECT_EQ(pacer.FileSystemsFlushed(), 1u) << "three folders on one file system";
}

// While the writer's thread is paused no round is made; the resume brings them back. Ending the
// pacer does not wait for its interval.
TEST(WriteBackPacer, HoldsWhileTheWriterIsPausedAndEndsAtOnce) {
    testsupport::TempDir tmp;
    std::atomic<WriteBackPacer*> made{nullptr};
    std::atomic<bool> end{false};
    FunctionThread writer([&] {
        WriteBackPacer pacer({tmp.Path()}, 5ms);
        made = &pacer;
        while (!end) {
            Thread::CheckpointCurrent();
            std::this_thread::sleep_for(1ms);
        }
        made = nullptr;
        return 0;
    });
    ASSERT_TRUE(writer.Create());
    writer.Resume();
    ASSERT_TRUE(WaitFor([&] { return made.load() != nullptr && made.load()->Rounds() >= 2; }));
    writer.Suspend();
    ASSERT_TRUE(WaitFor([&] { return writer.Handle().IsHeld(); }));
    std::this_thread::sleep_for(20ms);  // a round that saw no pause yet begins meanwhile
    const uint64_t paused = made.load()->Rounds();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(made.load()->Rounds(), paused) << "rounds begun during the pause";
    writer.Resume();
    EXPECT_TRUE(WaitFor([&] { return made.load()->Rounds() > paused; }));
    end = true;
    ASSERT_EQ(writer.Wait(20000), WaitResult::Signalled);

    const auto start = std::chrono::steady_clock::now();
    { const WriteBackPacer slow({tmp.Path()}, std::chrono::hours(1)); }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the end waited for the interval";
}
