#include "shell/logview/CZkLogViewThread.h"

#include <chrono>

#include "common/FormatText.h"
#include "common/SharedFile.h"
#include "platform/core/File.h"

namespace {

// How long one try for the log's lock waits before the search looks for a stop request again.
constexpr uint32_t kLockTryMs = 20;
constexpr auto kIdlePoll = std::chrono::milliseconds(100);

}  // namespace

CZkLogViewThread::CZkLogViewThread(std::shared_ptr<CZkLogViewSink> sink) : m_sink(std::move(sink)) {}

void CZkLogViewThread::PostSearch(CZkLogFilter filter) {
    {
        std::lock_guard guard(m_mutex);
        m_posted = std::move(filter);
    }
    m_changed.notify_all();
}

bool CZkLogViewThread::StopSearch(uint32_t timeoutMs) {
    std::unique_lock guard(m_mutex);
    if (m_idle)
        return true;
    m_stopRequested = true;
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_idle; });
}

bool CZkLogViewThread::IsIdle() const {
    std::lock_guard guard(m_mutex);
    return m_idle;
}

void CZkLogViewThread::Quit() {
    {
        std::lock_guard guard(m_mutex);
        m_quit = true;
        m_stopRequested = true;
    }
    m_changed.notify_all();
}

bool CZkLogViewThread::CheckStop() {
    std::lock_guard guard(m_mutex);
    if (!m_stopRequested && !m_quit && !IsCancelRequested())
        return false;
    m_stopRequested = false;
    return true;
}

char CZkLogViewThread::NextSpinnerChar(int& index) {
    if (++m_nSpinCount > 5) {
        m_nSpinCount = 0;
        index = (index + 1) % 4;
    }
    static constexpr char kSpinner[] = {'-', '\\', '|', '/'};
    return kSpinner[index];
}

void CZkLogViewThread::SetSearchingStatus(char spinner, int found) {
    m_sink->SetStatus(common::FormatText("Searching %c Found %d message(s)", spinner, found), false);
}

void CZkLogViewThread::SetFoundStatus(int found) {
    m_sink->SetStatus(common::FormatText("Found %d message(s)", found), true);
}

int CZkLogViewThread::Run() {
    while (true) {
        CZkLogFilter filter;
        {
            std::unique_lock guard(m_mutex);
            m_idle = !m_posted;
            m_changed.notify_all();
            // Cancel requests of the thread itself do not notify: look again now and then.
            while (!m_posted && !m_quit && !IsCancelRequested())
                m_changed.wait_for(guard, kIdlePoll);
            if (m_quit || IsCancelRequested())
                break;
            filter = std::move(*m_posted);
            m_posted.reset();
            m_idle = false;
            m_stopRequested = false;
        }
        // A writer that cut the log hands over to a search of the new file, unless the person
        // asked for another search meanwhile.
        while (Search(filter) == SearchEnd::Restart) {
            std::lock_guard guard(m_mutex);
            if (m_posted || m_quit)
                break;
        }
    }
    std::lock_guard guard(m_mutex);
    m_idle = true;
    m_changed.notify_all();
    return 0;
}

CZkLogViewThread::SearchEnd CZkLogViewThread::Search(const CZkLogFilter& filter) {
    m_sink->Clear();
    m_nSpinCount = 0;
    int spinnerIndex = 0;
    int found = 0;
    SetSearchingStatus(NextSpinnerChar(spinnerIndex), found);

    platform::File file;
    if (!file.OpenReadOnly(filter.m_strLogFile)) {
        SetFoundStatus(found);
        return SearchEnd::Done;
    }
    SharedFileLock lock(filter.m_strLogFile);
    std::string block(kBlockBytes, '\0');
    std::string pending;  // a line whose end is in the next block
    int64_t offset = 0;
    // A damaged line has no time of its own: it stands with the line before it.
    bool previousInTime = filter.m_nMode == LogTimeMode::All;

    const auto parse = [&](std::string&& line, std::vector<CZkLogMsg>& matches) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        CZkLogMsg msg;
        const int result = ParseLine(line, filter, msg);
        if (result < 0) {
            msg.m_strSource = CZkLogMsg::kDamagedSource;
            if (!filter.m_bGeneral || !previousInTime)
                return;
        } else {
            previousInTime = InTimeRange(filter, msg.m_time);
            if (result == 0)
                return;
        }
        matches.push_back(std::move(msg));
    };

    while (true) {
        while (lock.Lock(kLockTryMs) != platform::WaitResult::Signalled)
            if (CheckStop())
                return SearchEnd::Stopped;
        const bool replaced = !file.NamesThisFile(filter.m_strLogFile);
        const int64_t length = replaced ? -1 : file.Length();
        const int64_t read = replaced || length < offset ? -1 : file.ReadAt(offset, block.data(), block.size());
        lock.Unlock();
        if (replaced || (length >= 0 && length < offset))
            return SearchEnd::Restart;
        if (read < 0) {
            SetFoundStatus(found);
            return SearchEnd::Done;
        }
        if (CheckStop())
            return SearchEnd::Stopped;

        std::vector<CZkLogMsg> matches;
        if (read == 0) {
            // The end: a last line without its line end (a writer that died mid-line) is a line too.
            if (!pending.empty())
                parse(std::move(pending), matches);
        } else {
            offset += read;
            size_t start = 0;
            const std::string_view data(block.data(), static_cast<size_t>(read));
            for (size_t end = data.find('\n'); end != std::string_view::npos; end = data.find('\n', start)) {
                pending.append(data.substr(start, end - start));
                parse(std::move(pending), matches);
                pending.clear();
                start = end + 1;
            }
            pending.append(data.substr(start));
            while (pending.size() > kMaxLineBytes) {
                parse(pending.substr(0, kMaxLineBytes), matches);
                pending.erase(0, kMaxLineBytes);
            }
        }
        if (CheckStop())
            return SearchEnd::Stopped;
        found += static_cast<int>(matches.size());
        if (!matches.empty())
            m_sink->Append(std::move(matches));
        if (read == 0)
            break;
        SetSearchingStatus(NextSpinnerChar(spinnerIndex), found);
    }
    SetFoundStatus(found);
    return SearchEnd::Done;
}
