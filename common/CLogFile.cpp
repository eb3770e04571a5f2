#include "common/CLogFile.h"

#include <algorithm>

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kStampFormat = "%d/%m/%Y %H:%M:%S  ";
constexpr size_t kCutBlock = 4096;

}  // namespace

CLogFile::CLogFile(uint32_t lockTimeoutMs) : m_lockTimeoutMs(lockTimeoutMs) {}

CLogFile::~CLogFile() {
    Close();
}

bool CLogFile::Open(const std::string& path) {
    Close();
    m_path = path;
    {
        std::lock_guard guard(m_queueMutex);
        m_pending.clear();
    }
    m_lock = std::make_unique<SharedFileLock>(path);
    m_open = m_file.OpenReadWrite(path);
    // Runs without the lock: the owner opens its logs before anything is logged.
    if (m_open)
        LimitSize(m_sizeLimitKb);
    return m_open;
}

bool CLogFile::Close() {
    if (!m_open)
        return true;
    const bool written = Flush();
    {
        std::lock_guard guard(m_queueMutex);
        m_pending.clear();
    }
    m_file.Close();
    m_open = false;
    m_lock.reset();
    return written;
}

void CLogFile::AddLine(const std::string& text) {
    std::lock_guard guard(m_queueMutex);
    // Stamped under the queue lock, so the stamps of one file never run backwards.
    m_lastTime = platform::Time::Now();
    m_pending.push_back(m_lastTime.Format(kStampFormat) + text);
}

bool CLogFile::Flush() {
    if (!m_open)
        return false;
    {
        std::lock_guard guard(m_queueMutex);
        if (m_pending.empty())
            return true;
    }
    if (m_lock->Lock(m_lockTimeoutMs) != platform::WaitResult::Signalled)
        return false;

    // Lines added by other threads while this block is written wait for the next flush.
    size_t count = 0;
    std::string block;
    {
        std::lock_guard guard(m_queueMutex);
        count = m_pending.size();
        for (const std::string& line : m_pending) {
            block += line;
            block += kLineEnd;
        }
    }
    const bool written = AppendBlock(block);
    if (written) {
        LimitSize(m_sizeLimitKb);
        std::lock_guard guard(m_queueMutex);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
    }
    m_lock->Unlock();
    return written;
}

// One write at the end of the file. A failed write is undone so that the retry of the same
// lines cannot leave half a block behind.
bool CLogFile::AppendBlock(const std::string& block) {
    const int64_t end = m_file.Length();
    if (end < 0)
        return false;
    if (m_file.WriteAt(end, block) && m_file.Sync())
        return true;
    m_file.SetLength(end);
    return false;
}

bool CLogFile::SetSizeLimit(int kb) {
    if (!m_lock) {
        m_sizeLimitKb = kb;
        return true;
    }
    if (m_lock->Lock(m_lockTimeoutMs) != platform::WaitResult::Signalled)
        return false;
    const bool ok = LimitSize(kb);
    if (ok)
        m_sizeLimitKb = kb;
    m_lock->Unlock();
    return ok;
}

// Keeps the newest four fifths of the limit, moved to the start of the file. The cut is by bytes;
// the first kept line is usually incomplete. 64-bit arithmetic, so no limit overflows.
bool CLogFile::LimitSize(int kb) {
    if (!m_open || kb <= 0)
        return true;
    const int64_t limit = static_cast<int64_t>(kb) * 1024;
    const int64_t length = m_file.Length();
    if (length < 0)
        return false;
    if (length <= limit)
        return true;
    int64_t keep = limit * 4 / 5;
    if (keep == 0)
        keep = limit;

    const int64_t drop = length - keep;
    std::string buffer(static_cast<size_t>(std::min<int64_t>(drop, kCutBlock)), '\0');
    int64_t from = drop;
    int64_t to = 0;
    for (;;) {
        const ssize_t n = m_file.ReadAt(from, buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!m_file.WriteAt(to, std::string_view(buffer.data(), static_cast<size_t>(n))))
            return false;
        from += n;
        to += n;
    }
    m_file.Sync();
    m_file.SetLength(keep);
    m_file.Sync();
    return m_file.Length() == keep;
}

platform::Time CLogFile::GetLastTime() const {
    std::lock_guard guard(m_queueMutex);
    return m_lastTime;
}

size_t CLogFile::GetPendingCount() const {
    std::lock_guard guard(m_queueMutex);
    return m_pending.size();
}
