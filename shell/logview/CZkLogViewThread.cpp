#include "shell/logview/CZkLogViewThread.h"

#include <chrono>

#include "common/FormatText.h"
#include "common/PathText.h"
#include "common/SharedFile.h"
#include "platform/core/File.h"

namespace {

// How long one try for the log's lock waits before the search looks for a stop request again.
constexpr uint32_t kLockTryMs = 20;
constexpr auto kIdlePoll = std::chrono::milliseconds(100);

}  // namespace

// What a search keeps between its blocks, and after its end while it follows the log.
struct CZkLogViewThread::Reading {
    explicit Reading(const CZkLogFilter& searched) : filter(searched), lock(searched.m_strLogFile) {}

    CZkLogFilter filter;
    platform::File file;
    SharedFileLock lock;
    std::string block = std::string(kBlockBytes, '\0');
    std::string pending;  // a line whose end is in the next block
    int64_t offset = 0;
    // A damaged line has no time of its own: it stands with the line before it.
    bool previousInTime = filter.m_nMode == LogTimeMode::All;
    int found = 0;
    int spinnerIndex = 0;
};

CZkLogViewThread::CZkLogViewThread(std::shared_ptr<CZkLogViewSink> sink) : m_sink(std::move(sink)) {}

CZkLogViewThread::~CZkLogViewThread() = default;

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
    // A search that had ended and reads what was written since gives way to a new one at once.
    if (!m_stopRequested && !m_quit && !IsCancelRequested() && !(m_idle && m_posted))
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
    CZkLogFilter filter;
    while (NextSearch(filter)) {
        // A writer that cut the log hands over to a search of the new file, unless the person
        // asked for another search meanwhile.
        while (Search(filter) == SearchEnd::Restart) {
            std::lock_guard guard(m_mutex);
            if (m_posted || m_quit)
                break;
        }
    }
    m_reading.reset();
    std::lock_guard guard(m_mutex);
    m_idle = true;
    m_changed.notify_all();
    return 0;
}

bool CZkLogViewThread::NextSearch(CZkLogFilter& filter) {
    while (true) {
        {
            std::unique_lock guard(m_mutex);
            m_idle = !m_posted;
            m_changed.notify_all();
            // Cancel requests of the thread itself do not notify: look again now and then.
            const auto wait = m_reading ? std::chrono::milliseconds(kFollowMs) : kIdlePoll;
            const auto deadline = std::chrono::steady_clock::now() + wait;
            while (!m_posted && !m_quit && !IsCancelRequested() &&
                   (!m_reading || std::chrono::steady_clock::now() < deadline))
                m_changed.wait_until(guard, std::min(deadline, std::chrono::steady_clock::now() + kIdlePoll));
            if (m_quit || IsCancelRequested())
                return false;
            if (m_posted) {
                filter = std::move(*m_posted);
                m_posted.reset();
                m_idle = false;
                m_stopRequested = false;
                return true;
            }
        }
        // The search that ended follows the log: the lines written since are shown too.
        const SearchEnd end = ReadOn(*m_reading, true);
        if (end == SearchEnd::Restart) {
            filter = m_reading->filter;
            std::lock_guard guard(m_mutex);
            m_idle = false;
            return true;
        }
        if (end == SearchEnd::Failed)
            m_reading.reset();

    }
}

CZkLogViewThread::SearchEnd CZkLogViewThread::Search(const CZkLogFilter& filter) {
    m_reading.reset();
    m_sink->Clear();
    m_nSpinCount = 0;
    auto reading = std::make_unique<Reading>(filter);
    SetSearchingStatus(NextSpinnerChar(reading->spinnerIndex), 0);
    // Only a regular file is read, as the program writes it: anything else at the log's name ends
    // the search with nothing found, as a missing log does; a pipe is never waited for (the window's
    // close, and the program's end, would wait with it). A log of the held home is opened through it.
    using platform::File;
    const bool opened =
        filter.m_logFolder.IsOpen()
            ? reading->file.OpenIn(filter.m_logFolder.Descriptor(), common::GetFileNameExt(filter.m_strLogFile),
                                   filter.m_strLogFile, File::Access::ReadOnly, File::Create::No, 0666,
                                   File::Target::RegularFileOnly)
            : reading->file.Open(filter.m_strLogFile, File::Access::ReadOnly, File::Create::No, 0666,
                                 File::Target::RegularFileOnly);
    if (!opened) {
        SetFoundStatus(0);
        return SearchEnd::Done;
    }
    const SearchEnd end = ReadOn(*reading, false);
    if (end == SearchEnd::Done)
        m_reading = std::move(reading);
    return end == SearchEnd::Failed ? SearchEnd::Done : end;
}

CZkLogViewThread::SearchEnd CZkLogViewThread::ReadOn(Reading& reading, bool following) {
    const CZkLogFilter& filter = reading.filter;
    platform::File& file = reading.file;
    // Nothing written since, and still the same file: the lock is not even asked for.
    if (following && file.StillAtItsName() && file.Length() == reading.offset)
        return SearchEnd::Done;

    const auto parse = [&](std::string&& line, CZkLogMsgBlock& matches) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        CZkLogMsg msg;
        const int result = ParseLine(line, filter, msg);
        if (result < 0) {
            msg.m_strSource = CZkLogMsg::kDamagedSource;
            if (!filter.m_bGeneral || !reading.previousInTime)
                return;
        } else {
            reading.previousInTime = InTimeRange(filter, msg.m_time);
            if (result == 0)
                return;
        }
        matches.Add(msg);
    };

    const int foundBefore = reading.found;
    while (true) {
        while (reading.lock.Lock(kLockTryMs) != platform::WaitResult::Signalled)
            if (CheckStop())
                return SearchEnd::Stopped;
        const bool replaced = !file.StillAtItsName();
        const int64_t length = replaced ? -1 : file.Length();
        const int64_t read =
            replaced || length < reading.offset ? -1 : file.ReadAt(reading.offset, reading.block.data(), reading.block.size());
        reading.lock.Unlock();
        if (replaced || (length >= 0 && length < reading.offset))
            return SearchEnd::Restart;
        if (read < 0) {
            SetFoundStatus(reading.found);
            return SearchEnd::Failed;
        }
        if (CheckStop())
            return SearchEnd::Stopped;

        CZkLogMsgBlock matches;
        if (read == 0) {
            // The end: a last line without its line end (a writer that died mid-line) is a line too,
            // once. Later writers put their lines after it, which then read as lines of their own.
            if (!following && !reading.pending.empty()) {
                parse(std::move(reading.pending), matches);
                reading.pending.clear();
            }
        } else {
            reading.offset += read;
            size_t start = 0;
            const std::string_view data(reading.block.data(), static_cast<size_t>(read));
            for (size_t end = data.find('\n'); end != std::string_view::npos; end = data.find('\n', start)) {
                reading.pending.append(data.substr(start, end - start));
                parse(std::move(reading.pending), matches);
                reading.pending.clear();
                start = end + 1;
            }
            reading.pending.append(data.substr(start));
            while (reading.pending.size() > kMaxLineBytes) {
                parse(reading.pending.substr(0, kMaxLineBytes), matches);
                reading.pending.erase(0, kMaxLineBytes);
            }
        }
        if (CheckStop())
            return SearchEnd::Stopped;
        reading.found += static_cast<int>(matches.Size());
        if (!matches.Empty())
            m_sink->Append(std::move(matches));
        if (read == 0)
            break;
        if (!following)
            SetSearchingStatus(NextSpinnerChar(reading.spinnerIndex), reading.found);
    }
    if (!following || reading.found != foundBefore)
        SetFoundStatus(reading.found);
    return SearchEnd::Done;
}
