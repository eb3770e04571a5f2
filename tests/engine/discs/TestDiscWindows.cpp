// BurnDisc, EraseDisc and ClearDrive as a run calls them: through the installed windows, waiting
// for their result or for the run's stop; and without windows, on libburn's file drives and on a
// stand-in for a rewritable disc drive.

#include "engine/discs/DiscWindows.h"

#include "platform/burn/LibburnRecorder.h"
#include "platform/core/Thread.h"
#include "platform/ui/Prompter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/FakeDiscRecorder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using engine::kMediaCancelled;
using engine::kMediaDone;
using engine::kMediaFailed;
using engine::kMediaNotStarted;
using platform::ui::Prompt;
using testsupport::FakeDiscRecorder;

// Records the closing messages of the windowless work.
class PromptsTest : public ::testing::Test {
protected:
    // Installing returns the prompter that was there before. It is kept so that TearDown can put
    // it back and later tests do not talk to this one.
    void SetUp() override { m_previous = platform::ui::InstallPrompter(m_prompter); }
    void TearDown() override { platform::ui::InstallPrompter(m_previous); }
    std::vector<Prompt> Asked() const { return m_prompter->Asked(); }

private:
    // Made anew with each fixture object, so the list of messages starts empty in every test.
    std::shared_ptr<platform::ui::UnattendedPrompter> m_prompter = std::make_shared<platform::ui::UnattendedPrompter>();
    std::shared_ptr<platform::ui::Prompter> m_previous;
};

// libburn treats an address that begins with "stdio:" as a drive whose medium is the file after
// it. Burning to it needs no hardware and leaves an image that can be read back.
std::shared_ptr<platform::LibburnRecorder> FileDrive(const std::string& path) {
    return std::make_shared<platform::LibburnRecorder>(std::vector<platform::DiscDevice>{{"stdio:" + path, "File drive"}},
                                                       "stdio:" + path);
}

using BurnDiscTest = PromptsTest;

// The only burn here that goes through libburn to the end. Parts lie under temporary names while a
// run builds them, and the disc must show the names they get in the backup folder, without that
// folder's path.
TEST_F(BurnDiscTest, BurnsThePartsUnderTheirFinalNames) {
    if (!testsupport::HasProgram("xorriso"))
        GTEST_SKIP() << "xorriso is needed (scripts/install-deps.sh)";
    testsupport::TempDir dir;
    const std::vector<CZkBkBurnItem> parts = {
        {dir.WriteFile("tmp/zkb1.z01", std::string(70000, '1')), "/backups/Docs 2024-05-01.z01"},
        {dir.WriteFile("tmp/zkb1.zip", std::string(900, '2')), "/backups/Docs 2024-05-01.zip"},
    };
    // Starts with an old text to show that a successful burn clears it.
    std::string errorText = "old";
    EXPECT_EQ(engine::BurnDisc("", FileDrive(dir / "disc.iso"), 0, parts, &errorText, true, false), kMediaDone);
    EXPECT_EQ(errorText, "");
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].text, "Success. Disk was burned.");
    EXPECT_EQ(Asked()[0].caption, "Burn CD/DVD");

    std::string listing;
    // Reads the image with another program, so the names are checked as they stand on the disc and
    // not as our code believes it wrote them.
    ASSERT_EQ(testsupport::RunProgram({"xorriso", "-indev", dir / "disc.iso", "-find", "/", "-type", "f"}, &listing), 0);
    EXPECT_NE(listing.find("'/Docs 2024-05-01.z01'"), std::string::npos) << listing;
    EXPECT_NE(listing.find("'/Docs 2024-05-01.zip'"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("zkb1"), std::string::npos) << listing;
}

// Neither case gets as far as burning, so BurnDisc can be called directly: no job has to be ended
// from another thread.
TEST_F(BurnDiscTest, FailuresGiveMinusOneAndTheirErrorText) {
    testsupport::TempDir dir;
    const CZkBkBurnItem part{dir.WriteFile("tmp/zkb1.zip", "part"), "/b/B.zip"};
    // Named but never written. It stands first in its case with a good part after it, and the good
    // part must not be burned alone.
    const CZkBkBurnItem missing{dir / "tmp/gone.z01", "/b/B.z01"};
    struct Case {
        const char* what;
        std::shared_ptr<platform::DiscRecorder> recorder;
        std::vector<CZkBkBurnItem> parts;
        std::string errorText;
    };
    const Case cases[] = {
        {"an empty drive", std::make_shared<platform::LibburnRecorder>(std::vector<platform::DiscDevice>{}, "stdio:"),
         {part}, "DVDBurn - Error(Int) = Device or Disc is not ready"},
        {"a part that is gone", FileDrive(dir / "disc.iso"), {missing, part}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string errorText = "old";
        EXPECT_EQ(engine::BurnDisc("", c.recorder, 0, c.parts, &errorText, true, true), kMediaFailed);
        // For the missing part the expected text is empty: the old text is cleared, but there is
        // no error of the drive to name.
        EXPECT_EQ(errorText, c.errorText);
    }
    EXPECT_TRUE(Asked().empty()) << "silent burns show no message";
    EXPECT_FALSE(fs::exists(dir / "disc.iso")) << "no image was burned";
}

TEST_F(BurnDiscTest, AFailedBurnNamesTheKitsErrorAndSaysSo) {
    testsupport::TempDir dir;
    auto recorder = std::make_shared<FakeDiscRecorder>();
    recorder->jobFails = true;
    recorder->failureCode = 0x0C00;
    // Atomic because the run's thread writes it; the error text is read only after join and needs
    // no such care.
    std::atomic<int> result{0};
    std::string errorText;
    // BurnDisc returns when the job ends, and the fake recorder's job ends when the test says so.
    // The call therefore needs a thread of its own, or the test would wait for itself.
    std::thread run([&] {
        result = engine::BurnDisc("", recorder, 0, {{dir.WriteFile("p.zip", "x"), "/b/p.zip"}}, &errorText, false,
                                  false);
    });
    // Ending the job before it has started would end nothing, and the run would then wait for
    // ever.
    ASSERT_TRUE(testsupport::WaitFor([&] { return recorder->Starts() > 0; }));
    recorder->EndJob();
    run.join();
    EXPECT_EQ(result, kMediaFailed);
    // The code is shown in decimal: 0x0C00 is 12 * 256 = 3072.
    EXPECT_EQ(errorText, "DVDBurn - Error (3072) = Write error");
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].text, "Some errors occured! Try clear drive manually or format it.");
    EXPECT_EQ(Asked()[0].icon, platform::ui::Icon::Error);
    EXPECT_EQ(recorder->Completions(), 1);
}

// The caller is freed at once, but the recorder may need longer to end. The burn's state has to
// live until the late completion arrives, which is what the last two checks cover.
TEST_F(BurnDiscTest, AStopRequestEndsTheWaitAndAbortsTheBurn) {
    testsupport::TempDir dir;
    auto recorder = std::make_shared<FakeDiscRecorder>();
    std::atomic<bool> stop{false};
    std::atomic<int> result{0};
    std::thread run([&] {
        // A null error text is allowed: the caller then learns the result from the return value
        // alone.
        result = engine::BurnDisc("", recorder, 0, {{dir.WriteFile("p.zip", "x"), "/b/p.zip"}}, nullptr, true, false,
                                  [&] { return stop.load(); });
    });
    ASSERT_TRUE(testsupport::WaitFor([&] { return recorder->Starts() > 0; }));
    stop = true;
    run.join();  // returns while the kit is still at work
    EXPECT_EQ(result, kMediaCancelled);
    EXPECT_EQ(recorder->Aborts(), 1);
    // No completion yet, which proves that BurnDisc returned because of the stop and not because
    // the job had ended.
    EXPECT_EQ(recorder->Completions(), 0);
    recorder->EndJob();  // the kit ends later; its completion finds the burn still there
    EXPECT_EQ(recorder->Completions(), 1);
}

// Here no stop function is passed. The wait also has to notice a cancel request made to the thread
// it runs on.
TEST_F(BurnDiscTest, AStopOfTheCallingThreadEndsTheWait) {
    testsupport::TempDir dir;
    auto recorder = std::make_shared<FakeDiscRecorder>();
    const std::string part = dir.WriteFile("p.zip", "x");
    // What the function returns becomes the thread's exit code, and the test reads the result of
    // BurnDisc there.
    platform::FunctionThread run([&] {
        return engine::BurnDisc("", recorder, 0, {{part, "/b/p.zip"}}, nullptr, true, true);
    });
    ASSERT_TRUE(run.Create());
    run.Resume();
    ASSERT_TRUE(testsupport::WaitFor([&] { return recorder->Starts() > 0; }));
    run.RequestCancel();
    // Bounded to a minute, so a cancel that goes unnoticed fails the test instead of hanging it.
    ASSERT_EQ(run.Wait(60000), platform::WaitResult::Signalled);
    EXPECT_EQ(run.ExitCode(), kMediaCancelled);
    // The job outlives the run here too, so it is ended before the test lets go of the recorder.
    recorder->EndJob();
}

using EraseDiscTest = PromptsTest;

// Both kinds go through the same steps; the recorder is asked for a quick erase exactly when a
// full one was not requested.
TEST_F(EraseDiscTest, ErasesQuicklyOrFullyAndReportsOnce) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "quick");
        auto recorder = std::make_shared<FakeDiscRecorder>();
        std::atomic<int> result{0};
        std::thread run([&] { result = engine::EraseDisc("/dev/sr0", recorder, true, full, false); });
        ASSERT_TRUE(testsupport::WaitFor([&] { return recorder->Starts() > 0; }));
        EXPECT_EQ(recorder->LastQuick(), !full);
        // Still the starting value, although the erase has begun: no result may be given before
        // the recorder is finished.
        EXPECT_EQ(result, 0) << "the run waits for the erase";
        recorder->EndJob();
        run.join();
        EXPECT_EQ(result, kMediaDone);
        EXPECT_EQ(recorder->Completions(), 1);
    }
    // One message for each of the two rounds, so a round that reported twice would be noticed
    // here.
    ASSERT_EQ(Asked().size(), 2u);
    EXPECT_EQ(Asked()[0].text, "Success. Drive [/dev/sr0] is clear.");
    EXPECT_EQ(Asked()[0].caption, "ClearDrive");
}

// The disc is examined before any job starts, so the call returns by itself and needs no second
// thread. Being silent hides the message but not the ejecting.
TEST_F(EraseDiscTest, ADiscThatCannotBeErasedIsEjectedAndGivesMinusOne) {
    for (const bool silent : {false, true}) {
        auto recorder = std::make_shared<FakeDiscRecorder>();
        recorder->erasable = false;
        EXPECT_EQ(engine::EraseDisc("/dev/sr0", recorder, true, false, silent), kMediaFailed);
        EXPECT_EQ(recorder->Starts(), 0);
        EXPECT_EQ(recorder->Ejects(), 1);
    }
    // The list covers both rounds; its single message comes from the first one, which was not
    // silent.
    ASSERT_EQ(Asked().size(), 1u) << "the silent erase shows nothing";
    EXPECT_EQ(Asked()[0].text, "This media cannot be erased!");
    EXPECT_EQ(Asked()[0].icon, platform::ui::Icon::Error);
}

// Keeps two results apart that a caller must not confuse: an erase that was tried and failed, and
// one that never began.
TEST_F(EraseDiscTest, AFailedEraseGivesMinusOneAndAnEraseThatNeverStartedMinusThree) {
    auto recorder = std::make_shared<FakeDiscRecorder>();
    recorder->jobFails = true;
    std::atomic<int> result{0};
    std::thread run([&] { result = engine::EraseDisc("/dev/sr0", recorder, true, true, true); });
    ASSERT_TRUE(testsupport::WaitFor([&] { return recorder->Starts() > 0; }));
    recorder->EndJob();
    run.join();
    EXPECT_EQ(result, kMediaFailed);
    EXPECT_EQ(recorder->Completions(), 1);
    // Without a window nobody can press Start.
    EXPECT_EQ(engine::EraseDisc("/dev/sr0", recorder, false, false, true), kMediaNotStarted);
    // Both calls were silent, so neither the failure nor the missing start may show a message.
    EXPECT_TRUE(Asked().empty());
}

using ClearDriveTest = PromptsTest;

// The windowless clear uses the real drive check, so an ordinary folder is refused and its files
// stay. The unattended flag does not hide the message here, unlike the silent flag of the other
// two.
TEST_F(ClearDriveTest, RefusesAFolderThatIsNoRemovableDriveWithAClearMessage) {
    testsupport::TempDir dir;
    dir.WriteFile("home/ana/thesis.odt", "years of work");
    EXPECT_EQ(engine::ClearDrive(dir / "home/ana", true, true), kMediaFailed);
    EXPECT_EQ(dir.ReadFile("home/ana/thesis.odt"), "years of work");
    ASSERT_EQ(Asked().size(), 1u) << "the closing message is shown in every run";
    EXPECT_EQ(Asked()[0].text, "La unidad [" + (dir / "home/ana") + "] no se vació: vaciar " + (dir / "home/ana") +
                                   ": no es el punto de montaje de una unidad montada.");
    EXPECT_EQ(Asked()[0].caption, "ClearDrive");
    // Without the automatic start nothing begins, and that is reported before the folder's fitness
    // matters.
    EXPECT_EQ(engine::ClearDrive(dir / "home/ana", false), kMediaNotStarted);
}

// A window side that answers as told and remembers what it was asked.
class ScriptedWindows : public engine::DiscWindows {
public:
    // Counts the stops instead of noting one, so the tests can tell a single request from repeated
    // ones.
    struct Window : engine::OpenDiscWindow {
        std::atomic<int> stops{0};
        void RequestStop() override { ++stops; }
    };
    int result = kMediaDone;
    std::string errorText;
    bool answer = true;  // false: the window stays open until stopped
    bool throws = false;
    engine::BurnDiscRequest burn;
    engine::EraseDiscRequest erase;
    engine::ClearDriveRequest clear;
    // One window shared by all calls of a test, so its count of stops adds up over them.
    std::shared_ptr<Window> window = std::make_shared<Window>();

    std::shared_ptr<engine::OpenDiscWindow> OpenBurn(const engine::BurnDiscRequest& request,
                                                     engine::DiscWindowEnded ended) override {
        burn = request;
        return Answer(ended);
    }
    std::shared_ptr<engine::OpenDiscWindow> OpenErase(const engine::EraseDiscRequest& request,
                                                      engine::DiscWindowEnded ended) override {
        erase = request;
        return Answer(ended);
    }
    std::shared_ptr<engine::OpenDiscWindow> OpenClear(const engine::ClearDriveRequest& request,
                                                      engine::DiscWindowEnded ended) override {
        clear = request;
        return Answer(ended);
    }

private:
    // The answer is given before the window is returned, so the caller has to cope with a result
    // that arrives while it does not yet hold the window. When answer is false the callback is
    // never called, and the stop alone ends the wait.
    std::shared_ptr<engine::OpenDiscWindow> Answer(const engine::DiscWindowEnded& ended) {
        // Stands for a window side that fails while opening, before any window exists or any
        // answer is given.
        if (throws)
            throw std::runtime_error("no display");
        if (answer)
            ended(result, errorText);
        return window;
    }
};

class InstalledWindowsTest : public ::testing::Test {
protected:
    // As with the prompter, the windows installed before are kept and put back, so that the tests
    // without windows do not meet this one.
    void SetUp() override { m_previous = engine::InstallDiscWindows(windows); }
    void TearDown() override { engine::InstallDiscWindows(m_previous); }
    std::shared_ptr<ScriptedWindows> windows = std::make_shared<ScriptedWindows>();

private:
    std::shared_ptr<engine::DiscWindows> m_previous;
};

// Each request is compared with the arguments of the call. The flags are chosen to differ within a
// call where they can, so that two swapped ones would be found.
TEST_F(InstalledWindowsTest, TheWindowsGetTheRequestAndGiveTheResult) {
    auto recorder = std::make_shared<FakeDiscRecorder>();
    windows->result = kMediaFailed;
    windows->errorText = "DVDBurn - Error (5) = stopped";
    const std::vector<CZkBkBurnItem> parts = {{"/tmp/a.z01", "/b/a.z01"}, {"/tmp/a.zip", "/b/a.zip"}};
    std::string errorText;
    EXPECT_EQ(engine::BurnDisc("title", recorder, 2, parts, &errorText, false, true), kMediaFailed);
    EXPECT_EQ(errorText, "DVDBurn - Error (5) = stopped");
    EXPECT_EQ(windows->burn.title, "title");
    EXPECT_EQ(windows->burn.recorder, recorder);
    EXPECT_EQ(windows->burn.recorderIndex, 2);
    ASSERT_EQ(windows->burn.parts.size(), 2u);
    EXPECT_EQ(windows->burn.parts[1].name, "/b/a.zip");
    EXPECT_FALSE(windows->burn.finalize);
    EXPECT_TRUE(windows->burn.silent);

    windows->result = kMediaDone;
    EXPECT_EQ(engine::EraseDisc("/dev/sr1", recorder, true, true, false), kMediaDone);
    EXPECT_EQ(windows->erase.drive, "/dev/sr1");
    EXPECT_TRUE(windows->erase.autoStart);
    EXPECT_TRUE(windows->erase.full);
    EXPECT_FALSE(windows->erase.silent);

    windows->result = kMediaNotStarted;
    EXPECT_EQ(engine::ClearDrive("/media/ana/STICK/", false, true), kMediaNotStarted);
    EXPECT_EQ(windows->clear.root, "/media/ana/STICK/");
    EXPECT_FALSE(windows->clear.autoStart);
    EXPECT_TRUE(windows->clear.unattended);
    // A window that gave its result by itself must not be asked to stop afterwards.
    EXPECT_EQ(windows->window->stops, 0);
}

TEST_F(InstalledWindowsTest, AStopRequestAsksTheWindowToStopAndReturnsAtOnce) {
    windows->answer = false;
    std::atomic<int> asked{0};
    // Says stop from the third look on, so the wait has to ask repeatedly and not just once at the
    // start.
    auto stopAfterThreeLooks = [&] { return ++asked >= 3; };
    EXPECT_EQ(engine::ClearDrive("/media/ana/STICK", true, false, stopAfterThreeLooks), kMediaCancelled);
    EXPECT_EQ(windows->window->stops, 1);
    std::string errorText = "old";
    // Set back to 0, or the count would already be 3 and the second wait would stop at its first
    // look.
    asked = 0;
    EXPECT_EQ(engine::BurnDisc("", nullptr, 0, {}, &errorText, true, true, stopAfterThreeLooks), kMediaCancelled);
    // A cancelled burn has no error of its own, so the caller's text stays as it was, unlike after
    // a success or a failure.
    EXPECT_EQ(errorText, "old");
    // The same window serves both calls, so 2 means one request for each.
    EXPECT_EQ(windows->window->stops, 2);
}

// An exception thrown while opening must not reach the run: it becomes a failed result, and its
// message becomes the error text.
TEST_F(InstalledWindowsTest, AWindowThatCannotOpenGivesMinusOneWithItsReason) {
    windows->throws = true;
    std::string errorText;
    EXPECT_EQ(engine::BurnDisc("", nullptr, 0, {}, &errorText, true, true), kMediaFailed);
    EXPECT_EQ(errorText, "no display");
    // EraseDisc has no parameter for a text, so the result code is all the caller gets.
    EXPECT_EQ(engine::EraseDisc("/dev/sr0", nullptr, true, false, true), kMediaFailed);
}

}  // namespace
