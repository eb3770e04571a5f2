#pragma once
// Counts the errors the program has logged since a point in time and keeps the count in a small
// file (error.log in the program home) so that it survives restarts. The file holds one line
// without a line end: since as "%d/%m/%Y %H:%M:%S", ";", the count in decimal
// (05/03/2009 14:07:33;12).
//
// The count lives in memory: it is read at Open and the whole file is rewritten after each
// change. Every access holds the file's lock, which orders this process's threads and every other
// process that uses the same file; a caller that cannot get it within 2 s is not served (Add and
// Reset do nothing, Get returns -1).

#include <cstdint>
#include <memory>
#include <string>

#include "common/SharedFile.h"
#include "platform/core/File.h"
#include "platform/core/HeldFolder.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/Time.h"

class CZkErrorCounter {
public:
    static constexpr uint32_t kLockTimeoutMs = 2000;
    static constexpr uint32_t kCloseTimeoutMs = 10000;

    CZkErrorCounter() = default;
    virtual ~CZkErrorCounter();
    CZkErrorCounter(const CZkErrorCounter&) = delete;
    CZkErrorCounter& operator=(const CZkErrorCounter&) = delete;

    // Opens or creates the file (never truncating it) and reads the count.
    bool Open(const std::string& path);
    // The same for the file `name` in a folder held from the start (the program home), opened
    // through the folder's descriptor.
    bool OpenIn(const platform::HeldFolder& folder, const std::string& name);
    void Close();
    void Add(int n);
    // The count, and when asked the time it counts from; -1 when closed or the lock is busy.
    int Get(platform::Time* since = nullptr);
    // Count 0 from now.
    void Reset();

private:
    bool OpenFile(const std::shared_ptr<const platform::UniqueFd>& folder, const std::string& name,
                  const std::string& path);
    void Read();
    bool Write();

    std::string m_path;
    platform::Time m_since = platform::Time::Now();
    int m_count = 0;
    platform::File m_file;
    bool m_open = false;
    std::unique_ptr<SharedFileLock> m_lock;
};
