#include "common/CLogFile.h"

#include <algorithm>

#include "platform/core/FileUtil.h"
#include "platform/core/TextParts.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kStampFormat = "%d/%m/%Y %H:%M:%S  ";
constexpr int64_t kCutBlock = 64 * 1024;

bool IsEscaped(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A UTF-8 sequence of `length` bytes at `at` that a text display takes for a line break (U+0085,
// U+2028, U+2029), for another control (U+0080..U+009F) or for a turn of the writing's direction
// that runs on over what follows (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069).
bool IsLayoutControl(std::string_view text, size_t at, size_t length) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (length == 2)
        return (byte(0) == 0xC2 && byte(1) <= 0x9F) || (byte(0) == 0xD8 && byte(1) == 0x9C);
    if (length != 3 || byte(0) != 0xE2)
        return false;
    if (byte(1) == 0x80)
        return byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xA8 && byte(2) <= 0xAE);
    return byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;
}

// The bytes at `at` written as they stand in a log line: not escaped.
size_t PlainSequenceLength(std::string_view text, size_t at) {
    const size_t length = platform::Utf8SequenceLength(text, at);
    return length > 1 && IsLayoutControl(text, at, length) ? 0 : length;
}

// "#E#..." and "#E#PRJ#...": a line the user must find after a power cut too.
bool IsErrorLine(const std::string& text) { return text.rfind("#E#", 0) == 0; }

// A backslash that a reader would take as the start of an escape is doubled.
bool StartsEscape(std::string_view text, size_t next) {
    if (next >= text.size())
        return false;
    const char c = text[next];
    return c == '\\' || c == 'n' || c == 'r' || c == 't' || c == 'x' || IsEscaped(static_cast<unsigned char>(c)) ||
           PlainSequenceLength(text, next) == 0;
}

}  // namespace

namespace common {

std::string EscapeLogText(std::string_view text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = PlainSequenceLength(text, i);
        if (length > 1) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (IsEscaped(c) || length == 0)
            out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        else if (c == '\\' && StartsEscape(text, i + 1))
            out += "\\\\";
        else
            out += static_cast<char>(c);
        ++i;
    }
    return out;
}

std::string UnescapeLogText(std::string_view text) {
    const auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c != '\\') {
            out += c;
        } else if (next == '\\' || next == 'n' || next == 'r' || next == 't') {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\';
            ++i;
        } else if (next == 'x' && i + 3 < text.size() && hexValue(text[i + 2]) >= 0 && hexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 3;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace common

CLogFile::CLogFile(uint32_t lockTimeoutMs) : m_lockTimeoutMs(lockTimeoutMs) {}

CLogFile::~CLogFile() {
    Close();
}

bool CLogFile::Open(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    platform::Result<platform::HeldFolder> held = platform::HeldFolder::Open(folder);
    return OpenFile(held ? *held : platform::HeldFolder(), slash == std::string::npos ? path : path.substr(slash + 1),
                    path);
}

bool CLogFile::OpenIn(const platform::HeldFolder& folder, const std::string& name) {
    return OpenFile(folder, name, folder.PathOf(name));
}

bool CLogFile::OpenFile(const platform::HeldFolder& folder, const std::string& name, const std::string& path) {
    Close();
    m_folder = folder;
    m_name = name;
    m_path = path;
    {
        std::lock_guard guard(m_queueMutex);
        m_pending.clear();
        m_pendingError = false;
        m_dropped = 0;
    }
    m_unsynced = false;
    m_lock = std::make_unique<SharedFileLock>(m_path);
    m_open = m_file.OpenIn(m_folder.Descriptor(), m_name, m_path, platform::File::Access::ReadWrite,
                           platform::File::Create::IfMissing, platform::AtomicFile::kNewFileMode,
                           platform::File::Target::OwnRegularFile);
    // Other processes may be writing the log: the cut waits for the lock, and when the lock is
    // busy it is left to the next Flush.
    if (m_open && m_lock->Lock(m_lockTimeoutMs) == platform::WaitResult::Signalled) {
        LimitSize(m_sizeLimitKb);
        m_lock->Unlock();
    }
    return m_open;
}

bool CLogFile::Close() {
    if (!m_open)
        return true;
    const bool written = FlushToDisk();
    {
        std::lock_guard guard(m_queueMutex);
        m_pending.clear();
        m_pendingError = false;
        m_dropped = 0;
    }
    m_file.Close();
    m_open = false;
    m_lock.reset();
    return written;
}

std::string CLogFile::ProjectLine(char type, const std::string& project, const std::string& message) {
    return std::string("#") + type + "#PRJ#" + project + "#" + message;
}

void CLogFile::AddLine(const std::string& text) {
    std::lock_guard guard(m_queueMutex);
    // Stamped under the queue lock, so the stamps of one file never run backwards.
    m_lastTime = platform::Time::Now();
    m_pending.push_back(m_lastTime.Format(kStampFormat) + common::EscapeLogText(text));
    m_pendingError = m_pendingError || IsErrorLine(text);
    DropOldestBeyondLimit();
}

// While the log cannot be written, the queue keeps the newest lines and counts the others.
void CLogFile::DropOldestBeyondLimit() {
    while (m_pending.size() > kMaxPendingLines) {
        m_pending.pop_front();
        ++m_dropped;
    }
}

bool CLogFile::Flush() { return WriteQueued(false); }

bool CLogFile::FlushToDisk() { return WriteQueued(true); }

bool CLogFile::WriteQueued(bool toDisk) {
    if (!m_open)
        return false;
    {
        std::lock_guard guard(m_queueMutex);
        if (m_pending.empty() && !(toDisk && m_unsynced))
            return true;
    }
    if (m_lock->Lock(m_lockTimeoutMs) != platform::WaitResult::Signalled)
        return false;

    // The queued lines are taken out, so lines added by other threads while this block is written
    // wait for the next flush; a failed write puts them back in front of those.
    std::deque<std::string> lines;
    uint64_t dropped = 0;
    bool error = false;
    {
        std::lock_guard guard(m_queueMutex);
        lines.swap(m_pending);
        std::swap(dropped, m_dropped);
        std::swap(error, m_pendingError);
    }
    if (lines.empty() && dropped == 0) {
        const bool synced = !toDisk || SyncWritten();
        m_lock->Unlock();
        return synced;
    }
    std::string block;
    if (dropped > 0) {
        block += platform::Time::Now().Format(kStampFormat) + std::to_string(dropped) +
                 " lines could not be written to the log and were dropped";
        block += kLineEnd;
    }
    for (const std::string& line : lines) {
        block += line;
        block += kLineEnd;
    }
    const bool written = AppendBlock(block, toDisk || error);
    if (written) {
        LimitSize(m_sizeLimitKb);
    } else {
        std::lock_guard guard(m_queueMutex);
        lines.insert(lines.end(), std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.end()));
        m_pending.swap(lines);
        m_pendingError = m_pendingError || error;
        m_dropped += dropped;
        DropOldestBeyondLimit();
    }
    m_lock->Unlock();
    return written;
}

// One write at the end of the file, forced to the disk when asked. A failed write is undone so that
// the retry of the same lines cannot leave half a block behind.
bool CLogFile::AppendBlock(const std::string& block, bool toDisk) {
    // Another process may have cut the log, which replaces the file.
    if (!m_file.ReopenIfReplaced())
        return false;
    const int64_t end = m_file.Length();
    if (end < 0)
        return false;
    // A writer killed in the middle of a line left it without its end: start on a line of our own,
    // so that neither line is glued to the other.
    char last = '\n';
    if (end > 0 && m_file.ReadAt(end - 1, &last, 1) != 1)
        return false;
    const std::string data = last == '\n' ? block : kLineEnd + block;
    if (m_file.WriteAt(end, data) && (!toDisk || m_file.Sync())) {
        m_unsynced = !toDisk;
        return true;
    }
    m_file.SetLength(end);
    return false;
}

// The lines written earlier without being forced to the disk, forced now. Runs under the file lock.
bool CLogFile::SyncWritten() {
    if (!m_unsynced)
        return true;
    // Another process may have cut the log meanwhile: its cut was forced to the disk as it replaced
    // the file, and the lines written here were in it.
    if (!m_file.ReopenIfReplaced() || !m_file.Sync())
        return false;
    m_unsynced = false;
    return true;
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

// Keeps the newest four fifths of the limit. The cut is by bytes; the first kept line is usually
// incomplete. The kept tail goes to a new file that replaces the log, so a process killed during the
// cut leaves the old log or the cut one, never one with blocks twice. Runs under the file lock.
// 64-bit arithmetic, so no limit overflows.
bool CLogFile::LimitSize(int kb) {
    if (!m_open || kb <= 0)
        return true;
    if (!m_file.ReopenIfReplaced())
        return false;
    const int64_t limit = static_cast<int64_t>(kb) * 1024;
    const int64_t length = m_file.Length();
    if (length < 0)
        return false;
    if (length <= limit)
        return true;
    int64_t keep = limit * 4 / 5;
    if (keep == 0)
        keep = limit;

    platform::AtomicFile cut;
    if (!cut.OpenIn(m_folder.Descriptor(), m_path))
        return false;
    std::string buffer(static_cast<size_t>(kCutBlock), '\0');
    for (int64_t from = length - keep; from < length;) {
        const ssize_t n = m_file.ReadAt(from, buffer.data(), static_cast<size_t>(std::min<int64_t>(kCutBlock, length - from)));
        if (n <= 0 || !cut.Write(std::string_view(buffer.data(), static_cast<size_t>(n))))
            return false;
        from += n;
    }
    return cut.Commit(nullptr, nullptr, platform::AtomicFile::NameCheck::inFolder) && m_file.ReopenIfReplaced() &&
           m_file.Length() == keep;
}

platform::Time CLogFile::GetLastTime() const {
    std::lock_guard guard(m_queueMutex);
    return m_lastTime;
}

size_t CLogFile::GetPendingCount() const {
    std::lock_guard guard(m_queueMutex);
    return m_pending.size();
}
