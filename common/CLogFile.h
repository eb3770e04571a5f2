#pragma once
// A log file that threads of this program and other processes (the log viewer, a second
// instance) append to at the same time: backup.log and config.log. Lines are queued with a time
// stamp by AddLine and written out by Flush in one block; every flush also keeps the file under
// its size limit by dropping the oldest bytes.
//
// What reaches the disk at once: a block written by Flush is there for readers at once, but it is
// forced to the disk (fsync) only when it holds an error line ("#E#..."); FlushToDisk (the end of
// a run) and Close (shut-down) force everything written before them. A power cut loses at most the
// plain lines written since the last of those, never an error line.
//
// Line format: "%d/%m/%Y %H:%M:%S", two blanks, the caller's text escaped (EscapeLogText), CR LF.
// Project messages are texts of the form "#%s#PRJ#%s#%s" (type letter N, D, W or E; project;
// message).
//
// No call waits on the file lock without limit: AddLine never touches the file lock, and a
// Flush that cannot take it in time keeps its lines queued for the next Flush. While the file
// cannot be written the queue keeps only the newest kMaxPendingLines lines; the first block
// written afterwards says how many were dropped.
//
// Open and Close belong to the owner and must not run while another thread logs; AddLine and
// Flush may be called from any thread in between.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/SharedFile.h"
#include "platform/core/File.h"
#include "platform/core/HeldFolder.h"
#include "platform/core/Time.h"

namespace common {

// A text as one log line: names of files come from anywhere, and a name with a line break must not
// write a line of its own. Control characters are written \n, \r, \t or \xHH (HH: upper-case hex),
// and so is each byte that is not part of valid UTF-8, and each byte of a character a text display
// takes for a line break or a turn of the writing's direction (U+0085, U+2028, U+2029, the other
// C1 controls, the direction marks, embeddings, overrides and isolates); other valid UTF-8 stays
// as it is. A backslash is
// doubled only where a reader would otherwise take it for the start of an escape (before n, r, t,
// x, a backslash or an escaped byte), so paths with a lone backslash read as typed. A reader undoes
// \\ \n \r \t \xHH and takes any other backslash as it stands.
std::string EscapeLogText(std::string_view text);
// The text EscapeLogText was given back from its escaped form (older lines, written before escaping,
// come back as they stand unless they hold one of the escapes by chance).
std::string UnescapeLogText(std::string_view text);

}  // namespace common

class CLogFile {
public:
    static constexpr uint32_t kLockTimeoutMs = 10000;
    static constexpr size_t kMaxPendingLines = 10000;

    explicit CLogFile(uint32_t lockTimeoutMs = kLockTimeoutMs);
    virtual ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Closes the previous file (flushing what was queued for it), forgets queued lines, opens
    // or creates the file without truncating it and applies the stored size limit. The log's folder
    // is opened with it and held: the file is reopened, cut and replaced in that folder through its
    // descriptor, whatever comes to stand at the folder's path later.
    bool Open(const std::string& path);
    // The same for the log `name` in a folder held from the start (the program home).
    bool OpenIn(const platform::HeldFolder& folder, const std::string& name);
    // Flushes, then closes. False when queued lines could not be written and were dropped.
    bool Close();
    void AddLine(const std::string& text);
    // A project message: "#<type>#PRJ#<project>#<message>" (type N, D, W or E).
    static std::string ProjectLine(char type, const std::string& project, const std::string& message);
    // False when the file is not open, its lock was not obtained in time or the write failed;
    // the lines then stay queued.
    bool Flush();
    // Flush, then every line written so far forced to the disk. False as Flush, or when the disk
    // refused the lines (they stay written for the system to retry).
    bool FlushToDisk();
    // Size limit in KB (1024 bytes); 0 or less means no limit. Stored only when the file could
    // be brought within it.
    bool SetSizeLimit(int kb);

    const std::string& GetPath() const { return m_path; }
    bool IsOpen() const { return m_open; }
    platform::Time GetLastTime() const;
    size_t GetPendingCount() const;

private:
    bool LimitSize(int kb);
    bool WriteQueued(bool toDisk);
    bool AppendBlock(const std::string& block, bool toDisk);
    bool SyncWritten();
    void DropOldestBeyondLimit();

    bool OpenFile(const platform::HeldFolder& folder, const std::string& name, const std::string& path);

    const uint32_t m_lockTimeoutMs;
    std::string m_path;
    platform::HeldFolder m_folder;  // where the log lies, held from Open
    std::string m_name;             // its name there
    int m_sizeLimitKb = -1;
    platform::File m_file;
    bool m_open = false;
    std::unique_ptr<SharedFileLock> m_lock;
    // Lines written but not forced to the disk: changed under m_lock, read without it to skip a flush.
    std::atomic<bool> m_unsynced = false;

    // Guards only the queue and the last time stamp, never held during file work.
    mutable std::mutex m_queueMutex;
    std::deque<std::string> m_pending;
    bool m_pendingError = false;  // an error line is queued
    uint64_t m_dropped = 0;  // lines dropped from the queue since the last block written
    platform::Time m_lastTime;
};
