#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DirectoryListAhead.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/Thread.h"
#include "tests/support/DescriptorsTaken.h"
#include "tests/support/OpenFileLimitGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace platform;
using namespace std::chrono_literals;
using testsupport::WaitFor;

namespace {

// What a listing tells of each item, in order, and of the folder.
struct Seen {
    bool opened = false;
    std::vector<std::string> items;  // "name kind size"
    std::string error;
    bool operator==(const Seen&) const = default;
};

template <class Source>
void ReadItems(Source& source, Seen& seen) {
    DirectoryItem item;
    while (source.Next(item))
        seen.items.push_back(item.name + " " + std::to_string(static_cast<int>(item.kind)) + " " +
                             std::to_string(item.size));
    seen.error = source.GetError().Text();
}

// The folder as a DirectoryReader lists it now.
Seen ListedNow(const std::string& dir) {
    Seen seen;
    DirectoryReader reader;
    seen.opened = reader.Open(dir);
    if (seen.opened)
        ReadItems(reader, seen);
    else
        seen.error = reader.GetError().Text();
    return seen;
}

Seen ListedAhead(DirectoryListing& listing) {
    Seen seen;
    seen.opened = listing.Opened();
    if (seen.opened)
        ReadItems(listing, seen);
    else
        seen.error = listing.GetError().Text();
    return seen;
}

// A stop test that counts its calls (one before every item the helper queries, and one before the
// end of each folder) and, once armed, holds the helper at its next call until let go.
class GatedStop {
public:
    bool operator()() {
        std::unique_lock lock(m_mutex);
        ++m_calls;
        m_cond.notify_all();
        if (m_armed) {
            m_armed = false;
            m_held = true;
            m_cond.notify_all();
            m_cond.wait(lock, [this] { return !m_held; });
        }
        return m_stop;
    }
    void Arm() {
        std::lock_guard lock(m_mutex);
        m_armed = true;
    }
    bool Held() {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    void LetGo(bool stop = false) {
        std::lock_guard lock(m_mutex);
        m_stop = stop;
        m_held = false;
        m_cond.notify_all();
    }
    int Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_calls = 0;
    bool m_armed = false;
    bool m_held = false;
    bool m_stop = false;
};

class DirectoryListAheadTest : public ::testing::Test {
protected:
    std::string Folder(const std::string& name, int files) {
        const std::string dir = tmp.Path() + "/" + name + "/";
        ::mkdir(dir.c_str(), 0700);
        for (int i = 0; i < files; ++i)
            tmp.WriteFile(name + "/f" + std::to_string(i), std::string(static_cast<size_t>(i), 'x'));
        return dir;
    }

    testsupport::TempDir tmp;
};

}  // namespace

// The listings come back in the order planned, each as the folder lists now: its items (files,
// folders, links, a FIFO) with their kinds and sizes, an empty folder, and one that cannot be listed
// with the reason. A folder taken out of turn is not listed ahead, nor is the rest of that plan; a
// new plan is served again.
TEST_F(DirectoryListAheadTest, ListingsComeInPlanOrderAsTheFoldersListNow) {
    const std::string full = Folder("full", 3);
    Folder("full/sub", 1);
    ::symlink("f2", (full + "link").c_str());
    ::symlink("nowhere", (full + "dangling").c_str());
    ::mkfifo((full + "fifo").c_str(), 0600);
    const std::string empty = Folder("empty", 0);
    const std::string missing = tmp.Path() + "/missing/";
    const std::string later = Folder("later", 2);

  for (const unsigned helpers : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(helpers) + " helpers");
    DirectoryListAhead ahead({}, 2, helpers);
    for (const std::string& dir : {full, empty, missing, later})
        ahead.Plan(dir);
    for (const std::string& dir : {full, empty, missing}) {
        SCOPED_TRACE(dir);
        std::unique_ptr<DirectoryListing> listing = ahead.Take(dir);
        ASSERT_NE(listing, nullptr);
        EXPECT_EQ(ListedAhead(*listing), ListedNow(dir));
    }
    EXPECT_FALSE(ListedNow(missing).opened);

    ahead.Plan(full);
    EXPECT_EQ(ahead.Take(full), nullptr) << "out of turn: `later` came first";
    EXPECT_EQ(ahead.Take(later), nullptr) << "the plan was dropped";
    ahead.Plan(later);
    std::unique_ptr<DirectoryListing> listing = ahead.Take(later);
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(ListedAhead(*listing), ListedNow(later));
  }
}

// However long the plan, at most `depth` folders are listed and not taken, by one helper or several;
// each take makes room for one more.
TEST_F(DirectoryListAheadTest, AtMostDepthFoldersAreListedAhead) {
    std::vector<std::string> dirs;
    for (int i = 0; i < 10; ++i) {
        std::string name = "d";  // not "d" + ...: GCC 12 warns falsely (-Wrestrict) on that insert at -O2
        name += std::to_string(i);
        dirs.push_back(Folder(name, 1));
    }
    for (const unsigned helpers : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(helpers) + " helpers");
        GatedStop stop;
        DirectoryListAhead ahead(std::ref(stop), 3, helpers);
        for (const std::string& dir : dirs)
            ahead.Plan(dir);
        // Two calls per folder of one file: before the file and before the end.
        ASSERT_TRUE(WaitFor([&] { return stop.Calls() == 6; }));
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(stop.Calls(), 6) << "a fourth folder was listed ahead";
        ASSERT_NE(ahead.Take(dirs[0]), nullptr);
        EXPECT_TRUE(WaitFor([&] { return stop.Calls() == 8; }));
    }
}

// Several helpers list folders side by side: one held in the middle of its folder does not hold the
// others, which list the folders after it.
TEST_F(DirectoryListAheadTest, SeveralHelpersListSideBySide) {
    std::vector<std::string> dirs;
    for (int i = 0; i < 3; ++i) {
        std::string name = "s";
        name += std::to_string(i);
        dirs.push_back(Folder(name, 1));
    }
    GatedStop stop;
    stop.Arm();
    DirectoryListAhead ahead(std::ref(stop), 3, 3);
    for (const std::string& dir : dirs)
        ahead.Plan(dir);
    ASSERT_TRUE(WaitFor([&] { return stop.Held(); }));
    // the held call, and two for each of the other folders
    EXPECT_TRUE(WaitFor([&] { return stop.Calls() == 5; })) << stop.Calls() << " calls";
    stop.LetGo();
    for (const std::string& dir : dirs) {
        std::unique_ptr<DirectoryListing> listing = ahead.Take(dir);
        ASSERT_NE(listing, nullptr) << dir;
        EXPECT_EQ(ListedAhead(*listing), ListedNow(dir));
    }
}

// A pause of the walk's thread holds the helper in the middle of a folder; the walk, waiting for that
// listing, holds at its own checkpoint. The resume lets both go, and the listing comes whole.
TEST_F(DirectoryListAheadTest, APauseOfTheWalkHoldsTheHelperAndTheWalk) {
    const std::string dir = Folder("big", 20);
  for (const unsigned helpers : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(helpers) + " helpers");
    GatedStop stop;
    stop.Arm();
    std::atomic<int> items{-1};
    FunctionThread walk([&] {
        DirectoryListAhead ahead(std::ref(stop), DirectoryListAhead::kDefaultDepth, helpers);
        ahead.Plan(dir);
        std::unique_ptr<DirectoryListing> listing = ahead.Take(dir);
        items = listing ? static_cast<int>(ListedAhead(*listing).items.size()) : 0;
        return 0;
    });
    walk.Create();
    walk.Resume();
    ASSERT_TRUE(WaitFor([&] { return stop.Held(); })) << "the helper reached its first item";
    walk.Suspend();
    stop.LetGo();
    ASSERT_TRUE(WaitFor([&] { return walk.Handle().IsHeld(); })) << "the walk holds while its helper does";
    const int calls = stop.Calls();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(stop.Calls(), calls) << "the helper went on listing during the pause";
    EXPECT_EQ(items, -1);
    walk.Resume();
    ASSERT_EQ(walk.Wait(20000), WaitResult::Signalled);
    EXPECT_EQ(items, 20);
  }
}

// A stop asked, or a cancel of the walk's thread, ends the listing in hand: it is never handed out
// (the walk lists that folder itself), and nothing more is listed ahead.
TEST_F(DirectoryListAheadTest, AStopOrCancelCutsTheListingShort) {
    const std::string first = Folder("first", 20);
    const std::string second = Folder("second", 2);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "stop");
        GatedStop stop;
        stop.Arm();
        std::atomic<int> outcome{-1};
        FunctionThread walk([&] {
            DirectoryListAhead ahead(std::ref(stop), 1);  // one lister at a time
            ahead.Plan(first);
            ahead.Plan(second);
            const bool firstGiven = ahead.Take(first) != nullptr;
            const bool secondGiven = ahead.Take(second) != nullptr;
            outcome = (firstGiven ? 1 : 0) + (secondGiven ? 2 : 0);
            return 0;
        });
        walk.Create();
        walk.Resume();
        ASSERT_TRUE(WaitFor([&] { return stop.Held(); }));
        if (cancel)
            walk.RequestCancel();
        stop.LetGo(!cancel);
        ASSERT_EQ(walk.Wait(20000), WaitResult::Signalled);
        EXPECT_EQ(outcome, 0);
        EXPECT_LE(stop.Calls(), 2) << "the helper went on after the stop";
    }
}

// A folder that finds no descriptor free is not handed out as one that cannot be listed: the walk
// lists it itself, nothing more is listed ahead, and GiveBack ends the helpers, once (then there is
// nothing left to give back).
TEST_F(DirectoryListAheadTest, AFolderShortOfDescriptorsIsLeftToTheWalk) {
    const std::string first = Folder("first", 2);
    const std::string second = Folder("second", 2);
    // UndefinedBehaviorSanitizer looks at a helper thread's object through a pipe the first time
    // one starts, and without a descriptor free reports a fault that is not there: one helper
    // starts and ends first, while descriptors are free.
    { DirectoryListAhead started({}, 1, 1); }
    testsupport::OpenFileLimitGuard low(64);
    ASSERT_TRUE(low.Ok());
    for (const unsigned helpers : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(helpers) + " helpers");
        DirectoryListAhead ahead({}, 2, helpers);
        {
            const testsupport::DescriptorsTaken taken(0);
            ahead.Plan(first);
            EXPECT_EQ(ahead.Take(first), nullptr) << "a want of descriptors handed out as the folder's failure";
        }
        // With descriptors free again: a folder planned once the want was seen is not listed ahead.
        // (One planned before it may have been taken up by a helper that lists it whole now.)
        ahead.Plan(second);
        EXPECT_EQ(ahead.Take(second), nullptr) << "listed ahead after the want";
        EXPECT_TRUE(ahead.GiveBack());
        EXPECT_FALSE(ahead.GiveBack());
        ahead.Plan(first);
        EXPECT_EQ(ahead.Take(first), nullptr) << "listed ahead after the give-back";
    }
}
