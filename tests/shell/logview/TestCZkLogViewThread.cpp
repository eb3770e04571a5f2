// The search thread over real log files: while the program's own log writer appends to the log and
// cuts it, with damaged lines in it, stopped and started again.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "common/CLogFile.h"
#include "common/FormatText.h"
#include "common/SharedFile.h"
#include "platform/core/File.h"
#include "platform/core/Time.h"
#include "platform/core/UniqueFd.h"
#include "shell/logview/CZkLogViewThread.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

// Keeps what the window would show; an Append may be held at a gate to catch the search mid-way.
class RecordingSink : public CZkLogViewSink {
public:
    void Clear() override {
        std::lock_guard guard(m_mutex);
        ++clears;
        lines.clear();
    }
    void Append(CZkLogMsgBlock batch) override {
        std::unique_lock guard(m_mutex);
        ++appends;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return !holdAppends; });
        for (size_t i = 0; i < batch.Size(); ++i)
            lines.push_back(batch.At(i));
    }
    void SetStatus(const std::string& text, bool) override {
        std::lock_guard guard(m_mutex);
        status = text;
    }
    void Hold(bool hold) {
        std::lock_guard guard(m_mutex);
        holdAppends = hold;
        m_changed.notify_all();
    }
    template <class T>
    T Read(T RecordingSink::*member) {
        std::lock_guard guard(m_mutex);
        return this->*member;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int clears = 0;
    int appends = 0;
    bool holdAppends = false;
    std::vector<CZkLogMsg> lines;
    std::string status;
};

using SearchThread = platform::FinalThread<CZkLogViewThread>;

struct Search {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    SearchThread thread{sink};
    Search() {
        EXPECT_TRUE(thread.Create());
        thread.Resume();
    }
    ~Search() { thread.Quit(); }
    // Posts a search. The status of an earlier search is dropped first, so that Finished waits for
    // this one's end rather than taking the thread's idle time before it picks the search up.
    void Post(CZkLogFilter filter) {
        sink->SetStatus(std::string(), false);
        thread.PostSearch(std::move(filter));
    }
    // Waits for the search posted last to end.
    bool Finished() {
        return testsupport::WaitFor([&] { return thread.IsIdle() && sink->Read(&RecordingSink::status).starts_with("Found"); });
    }
};

CZkLogFilter AllOf(const std::string& path) {
    CZkLogFilter filter;
    filter.m_strLogFile = path;
    return filter;
}

std::string Stamp() { return platform::Time::Now().ToStoredText() + "  "; }

// The texts shown, damaged lines whole.
std::vector<std::string> Texts(const std::vector<CZkLogMsg>& lines) {
    std::vector<std::string> texts;
    for (const CZkLogMsg& msg : lines)
        texts.push_back(msg.m_strText);
    return texts;
}

TEST(LogViewThread, AnEmptyOrMissingLogFindsNothing) {
    testsupport::TempDir dir;
    Search search;
    search.Post(AllOf(dir.WriteFile("backup.log", "")));
    ASSERT_TRUE(search.Finished());
    EXPECT_EQ(search.sink->Read(&RecordingSink::status), "Found 0 message(s)");
    search.sink->Clear();
    search.Post(AllOf(dir / "missing.log"));
    ASSERT_TRUE(search.Finished());
    EXPECT_EQ(search.sink->Read(&RecordingSink::status), "Found 0 message(s)");
    EXPECT_TRUE(search.sink->Read(&RecordingSink::lines).empty());
}

// A pipe at the log's name (a log is opened by its path when the viewer is asked for it): the
// search tells it found nothing and is idle again, never waiting for a writer that never comes;
// else the window's close, and the program's end after it, wait for the search for ever.
TEST(LogViewThread, APipeAtTheLogsNameIsNotWaitedFor) {
    testsupport::TempDir dir;
    const std::string path = dir / "backup.log";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Search search;
    search.Post(AllOf(path));
    if (!search.Finished()) {
        // Let the search go (a writer opens the pipe and leaves it at once), then fail.
        const platform::UniqueFd writer(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
        ADD_FAILURE() << "the search waited at the pipe";
    }
    EXPECT_TRUE(search.sink->Read(&RecordingSink::lines).empty());
}

// The same when the pipe takes the place of a log the search follows: the search of the new file
// at the name finds nothing and ends.
TEST(LogViewThread, APipeRenamedOverAFollowedLogIsNotWaitedFor) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("backup.log", Stamp() + "#N#one\r\n");
    Search search;
    search.Post(AllOf(path));
    ASSERT_TRUE(search.Finished());
    EXPECT_EQ(search.sink->Read(&RecordingSink::status), "Found 1 message(s)");
    const std::string pipe = dir / "next.log";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(std::rename(pipe.c_str(), path.c_str()), 0);
    if (!testsupport::WaitFor([&] {
            return search.sink->Read(&RecordingSink::clears) == 2 && search.thread.IsIdle() &&
                   search.sink->Read(&RecordingSink::status) == "Found 0 message(s)";
        })) {
        const platform::UniqueFd writer(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
        ADD_FAILURE() << "the search waited at the pipe";
    }
    EXPECT_TRUE(search.sink->Read(&RecordingSink::lines).empty());
}

// A damaged line where a later block begins is shown as damaged; the search goes on to the end
// and does not start over (once that was a loop until the person stopped it).
TEST(LogViewThread, ADamagedLineAtTheHeadOfALaterBlockIsShownOnce) {
    testsupport::TempDir dir;
    std::string content;
    int lines = 0;
    while (content.size() < CZkLogViewThread::kBlockBytes - 200)
        content += Stamp() + common::FormatText("#N#PRJ#Docs#line %d\r\n", lines++);
    // A separator fills the first block up to its last byte.
    content += Stamp();
    content += std::string(CZkLogViewThread::kBlockBytes - 2 - content.size(), '=') + "\r\n";
    const std::string damaged = "13/12/2026 10:1";
    content += damaged + "\r\n";
    content += Stamp() + "#E#PRJ#Docs#after the damage\r\n";
    content += "last line without its end";
    Search search;
    search.Post(AllOf(dir.WriteFile("backup.log", content)));
    ASSERT_TRUE(search.Finished());
    EXPECT_EQ(search.sink->Read(&RecordingSink::clears), 1);
    const std::vector<CZkLogMsg> shown = search.sink->Read(&RecordingSink::lines);
    ASSERT_EQ(static_cast<int>(shown.size()), lines + 4);
    EXPECT_EQ(shown[lines + 1].m_strText, damaged);
    EXPECT_TRUE(shown[lines + 1].m_bDamaged);
    EXPECT_EQ(shown[lines + 1].m_strSource, CZkLogMsg::kDamagedSource);
    EXPECT_EQ(shown[lines + 2].m_strText, "after the damage");
    EXPECT_EQ(shown[lines + 3].m_strText, "last line without its end");
    EXPECT_TRUE(shown[lines + 3].m_bDamaged);
    EXPECT_EQ(search.sink->Read(&RecordingSink::status), common::FormatText("Found %d message(s)", lines + 4));
}

// A damaged line has no time: it is shown with the selected lines around it, not with lines the
// time range left out, and only with general messages.
TEST(LogViewThread, ADamagedLineStandsWithTheLineBeforeIt) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("backup.log",
                                           "garbage at the head\r\n"
                                           "01/01/2001 10:00:00  #N#old\r\n"
                                           "old garbage\r\n" +
                                               Stamp() + "#E#new\r\nnew garbage\r\n");
    CZkLogFilter filter = AllOf(path);
    filter.m_nMode = LogTimeMode::LastDays;
    filter.m_timeFrom = platform::Time::Now() - 86400;
    Search search;
    search.Post(filter);
    ASSERT_TRUE(search.Finished());
    EXPECT_EQ(Texts(search.sink->Read(&RecordingSink::lines)), (std::vector<std::string>{"new", "new garbage"}));
    filter.m_bGeneral = false;
    search.Post(filter);
    ASSERT_TRUE(testsupport::WaitFor([&] { return search.sink->Read(&RecordingSink::clears) == 2; }));
    ASSERT_TRUE(search.Finished());
    EXPECT_EQ(Texts(search.sink->Read(&RecordingSink::lines)), (std::vector<std::string>{"new"}));
}

// The program's log writer cuts the log (a shorter copy renamed over it) while the search is half
// way: the search starts over on the new file and shows every line of it once, in order, also the
// lines the writer keeps appending meanwhile.
TEST(LogViewThread, TheWriterCutsTheLogDuringASearch) {
    testsupport::TempDir dir;
    const std::string path = dir / "backup.log";
    CLogFile log;
    ASSERT_TRUE(log.Open(path));
    int written = 0;
    const auto write = [&](int count) {
        for (int i = 0; i < count; ++i)
            log.AddLine(common::FormatText("#N#PRJ#Docs#line %06d", written++));
        return log.Flush();
    };
    ASSERT_TRUE(write(6000));  // about 300 KB: several blocks
    ASSERT_TRUE(log.SetSizeLimit(400));

    Search search;
    search.sink->Hold(true);
    search.Post(AllOf(path));
    ASSERT_TRUE(testsupport::WaitFor([&] { return search.sink->Read(&RecordingSink::appends) == 1; }));
    // The search holds its first block; the writer goes past its limit and cuts.
    std::atomic<bool> cut = false;
    std::thread writer([&] {
        platform::File before;
        EXPECT_TRUE(before.OpenReadOnly(path));
        while (before.NamesThisFile(path))
            EXPECT_TRUE(write(50));
        cut = true;
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(write(50));
    });
    ASSERT_TRUE(testsupport::WaitFor([&] { return cut.load(); }));
    search.sink->Hold(false);
    ASSERT_TRUE(search.Finished());
    writer.join();

    EXPECT_GE(search.sink->Read(&RecordingSink::clears), 2);
    const std::vector<CZkLogMsg> shown = search.sink->Read(&RecordingSink::lines);
    ASSERT_GT(shown.size(), 100u);
    // The cut keeps the newest bytes: the first line may be torn (damaged); every other line is
    // the next number after the one before it.
    size_t first = shown.front().m_bDamaged ? 1 : 0;
    int expected = std::stoi(shown[first].m_strText.substr(5));
    EXPECT_GT(expected, 0);
    for (size_t i = first; i < shown.size(); ++i, ++expected) {
        ASSERT_FALSE(shown[i].m_bDamaged) << i;
        ASSERT_EQ(shown[i].m_strText, common::FormatText("line %06d", expected)) << i;
    }
    // Read up to the end the last block found: at least the lines written before the cut.
    EXPECT_GE(expected, written - 40 * 50);
}

// Searching again while a search runs: the old one stops, and only the new one's lines are shown.
TEST(LogViewThread, StopAndSearchAgain) {
    testsupport::TempDir dir;
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += Stamp() + (i % 100 == 0 ? "#E#PRJ#Docs#error\r\n" : "#N#PRJ#Docs#general\r\n");
    const std::string path = dir.WriteFile("backup.log", content);

    Search search;
    search.sink->Hold(true);
    search.Post(AllOf(path));
    ASSERT_TRUE(testsupport::WaitFor([&] { return search.sink->Read(&RecordingSink::appends) == 1; }));
    // Held in its first batch: the stop is asked and not yet acknowledged.
    EXPECT_FALSE(search.thread.StopSearch(10));
    CZkLogFilter errors = AllOf(path);
    errors.m_bGeneral = errors.m_bWarning = false;
    search.Post(errors);
    search.sink->Hold(false);
    ASSERT_TRUE(testsupport::WaitFor([&] { return search.sink->Read(&RecordingSink::clears) == 2; }));
    ASSERT_TRUE(search.Finished());
    const std::vector<CZkLogMsg> shown = search.sink->Read(&RecordingSink::lines);
    EXPECT_EQ(shown.size(), 200u);
    for (const CZkLogMsg& msg : shown)
        ASSERT_EQ(msg.m_nType, LogMsgType::Error);
    EXPECT_EQ(search.sink->Read(&RecordingSink::status), "Found 200 message(s)");
    EXPECT_TRUE(search.thread.StopSearch(0));
}

// A search that has read the log to its end goes on showing what the program writes to it later,
// with the same filter, without a new search; a log the writer replaced is searched again.
TEST(LogViewThread, LinesWrittenAfterTheSearchEndedAreShown) {
    testsupport::TempDir dir;
    const std::string path = dir / "backup.log";
    CLogFile log;
    ASSERT_TRUE(log.Open(path));
    log.AddLine("#N#PRJ#Docs#before 1");
    log.AddLine("#W#PRJ#Docs#before 2");
    ASSERT_TRUE(log.Flush());
    CZkLogFilter filter = AllOf(path);
    filter.m_bWarning = false;
    Search search;
    search.Post(filter);
    ASSERT_TRUE(search.Finished());
    EXPECT_EQ(search.sink->Read(&RecordingSink::status), "Found 1 message(s)");

    log.AddLine("#E#PRJ#Docs#after 1");
    log.AddLine("#W#PRJ#Docs#after 2");  // not chosen
    log.AddLine("#N#after 3");
    ASSERT_TRUE(log.Flush());
    ASSERT_TRUE(testsupport::WaitFor([&] { return search.sink->Read(&RecordingSink::status) == "Found 3 message(s)"; }));
    EXPECT_EQ(Texts(search.sink->Read(&RecordingSink::lines)), (std::vector<std::string>{"before 1", "after 1", "after 3"}));
    EXPECT_EQ(search.sink->Read(&RecordingSink::clears), 1);
    EXPECT_TRUE(search.thread.IsIdle());

    // Replaced by a new file: searched again from its start, and followed.
    log.Close();
    const std::string next = dir.WriteFile("next.log", Stamp() + "#N#new 1\r\n");
    ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return search.sink->Read(&RecordingSink::clears) == 2; }));
    ASSERT_TRUE(log.Open(path));
    log.AddLine("#E#new 2");
    ASSERT_TRUE(log.Flush());
    ASSERT_TRUE(testsupport::WaitFor([&] { return search.sink->Read(&RecordingSink::status) == "Found 2 message(s)"; }));
    EXPECT_EQ(Texts(search.sink->Read(&RecordingSink::lines)), (std::vector<std::string>{"new 1", "new 2"}));
}

// The viewer closes while a search waits for the log's lock: the search sees the stop.
TEST(LogViewThread, QuitEndsASearchWaitingForTheLock) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("backup.log", Stamp() + "#N#one\r\n");
    SharedFileLock writerLock(path);
    ASSERT_EQ(writerLock.Lock(0), platform::WaitResult::Signalled);
    auto search = std::make_unique<Search>();
    search->Post(AllOf(path));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !search->thread.IsIdle(); }));
    EXPECT_TRUE(search->thread.StopSearch(5000));
    search.reset();
    writerLock.Unlock();
}

}  // namespace
