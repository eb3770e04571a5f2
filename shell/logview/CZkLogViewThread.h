#pragma once
// The log viewer's search: a thread of its own that waits for a filter, reads the log from its
// start while the program's writers keep appending, and hands the lines that pass the filter to the
// window in batches. It never touches a window.
//
// The log is read a block at a time under the lock its writers take (SharedFileLock on the log's
// path), so neither side ever waits on the other for longer than one block. A writer that cut the
// log (a shorter copy renamed over it) is seen at the next block: the search starts over on the
// new file. A line without a valid time stamp is shown as damaged and the search goes on.
//
// A search that has read the log to its end follows it: while no other search is asked for, the
// lines written later are read every kFollowMs and shown like the others.
//
// Stopping is cooperative: StopSearch asks the running search to stop and waits a bounded time for
// it; a new search posted meanwhile runs when the old one has stopped.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Thread.h"
#include "shell/logview/CZkLogFilter.h"
#include "shell/logview/CZkLogMsg.h"

class CZkLogViewThread : public platform::Thread {
public:
    // Bytes read under the log's lock at a time; about a thousand lines of a typical log.
    static constexpr size_t kBlockBytes = 64 * 1024;
    // A "line" longer than this (a damaged file without line breaks) is cut into lines this long.
    static constexpr size_t kMaxLineBytes = 1024 * 1024;
    // How often a search that has ended looks for lines written after it.
    static constexpr uint32_t kFollowMs = 250;

    explicit CZkLogViewThread(std::shared_ptr<CZkLogViewSink> sink);
    ~CZkLogViewThread() override;

    // Queues a search; it replaces a search queued but not yet begun. The running one goes on
    // unless StopSearch is asked too.
    void PostSearch(CZkLogFilter filter);
    // Asks the running search to stop and waits up to `timeoutMs` for the thread to be idle; true
    // when it is (at once when no search ran).
    bool StopSearch(uint32_t timeoutMs);
    bool IsIdle() const;
    // Ends the thread's loop: any search stops at its next check. The owner then destroys the
    // thread (which waits for it).
    void Quit();

    // Reads one line (without its line end). -1 damaged (no valid "%d/%m/%Y %H:%M:%S" stamp): `out`
    // is general, without source, with the whole line as its text; 0 not selected by the filter;
    // 1 selected.
    static int ParseLine(const std::string& line, const CZkLogFilter& filter, CZkLogMsg& out);
    // The filter's time test alone.
    static bool InTimeRange(const CZkLogFilter& filter, platform::Time time);

protected:
    int Run() override;

private:
    enum class SearchEnd { Done, Stopped, Restart, Failed };
    struct Reading;

    SearchEnd Search(const CZkLogFilter& filter);
    // Reads the log on from where the search stands to its end; `following`: the search had ended
    // before (a line left without its end waits for it).
    SearchEnd ReadOn(Reading& reading, bool following);
    // Waits for a posted search or the thread's end, and meanwhile follows the log; false to end.
    bool NextSearch(CZkLogFilter& filter);
    // True when a stop was asked (and acknowledges it).
    bool CheckStop();
    char NextSpinnerChar(int& index);
    void SetSearchingStatus(char spinner, int found);
    void SetFoundStatus(int found);

    std::shared_ptr<CZkLogViewSink> m_sink;
    std::unique_ptr<Reading> m_reading;  // the search that was read to its end, followed
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<CZkLogFilter> m_posted;
    bool m_stopRequested = false;
    bool m_idle = true;
    bool m_quit = false;
    int m_nSpinCount = 0;
};
