/*
 * Keeps an error count and its starting time in memory and mirrors them to one short line on disk.
 * OpenFile creates the lock, opens the file and loads both values through Read; Add and Reset
 * change them under the lock and store them through Write. The lock object exists whenever m_open
 * is true, so the methods test m_open before they touch m_lock.
 */
#include "common/CZkErrorCounter.h"

#include "platform/core/FileUtil.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "common/SizeDateText.h"

namespace {

constexpr size_t kReadLimit = 100;

}  // namespace

CZkErrorCounter::~CZkErrorCounter() {
    Close();
}

bool CZkErrorCounter::Open(const std::string& path) { return OpenFile(nullptr, path, path); }

bool CZkErrorCounter::OpenIn(const platform::HeldFolder& folder, const std::string& name) {
    return OpenFile(folder.Descriptor(), name, folder.PathOf(name));
}

bool CZkErrorCounter::OpenFile(const std::shared_ptr<const platform::UniqueFd>& folder, const std::string& name,
                               const std::string& path) {
    // An earlier file is closed first, while m_lock still belongs to it; the next lines replace
    // the path and the lock.
    Close();
    m_path = path;
    m_count = 0;
    m_since = platform::Time::Now();
    m_lock = std::make_unique<SharedFileLock>(path);
    // A busy lock does not stop the start-up: the file is then read as it stands.
    const bool locked = m_lock->Lock(kLockTimeoutMs) == platform::WaitResult::Signalled;
    // In a folder held from the start, only a file of the program's own at the name.
    m_open = folder ? m_file.OpenIn(folder, name, path, platform::File::Access::ReadWrite,
                                    platform::File::Create::IfMissing, platform::AtomicFile::kNewFileMode,
                                    platform::File::Target::OwnRegularFile)
                    : m_file.Open(path, platform::File::Access::ReadWrite, platform::File::Create::IfMissing,
                                  platform::AtomicFile::kNewFileMode);
    // Runs even when the open failed, and then just sets the count to 0 and the time to now.
    Read();
    if (locked)
        m_lock->Unlock();
    return m_open;
}

void CZkErrorCounter::Close() {
    if (!m_open)
        return;
    // The file is closed even if the lock is not obtained in time; only the unlock depends on it.
    // A second call, such as the destructor's after an explicit Close, returns at the test above.
    const bool locked = m_lock->Lock(kCloseTimeoutMs) == platform::WaitResult::Signalled;
    m_file.Close();
    m_open = false;
    if (locked)
        m_lock->Unlock();
    m_lock.reset();
}

void CZkErrorCounter::Add(int n) {
    if (!m_open || m_lock->Lock(kLockTimeoutMs) != platform::WaitResult::Signalled)
        return;
    // The period starts with the first error counted after zero, not with the earlier Reset or
    // Open. This has to be tested before the count changes.
    if (m_count == 0)
        m_since = platform::Time::Now();
    // The file is outside input: a count near the top of the range stays there instead of wrapping.
    m_count = static_cast<int>(std::clamp<int64_t>(int64_t{m_count} + n, 0, INT_MAX));
    Write();
    m_lock->Unlock();
}

int CZkErrorCounter::Get(platform::Time* since) {
    if (!m_open || m_lock->Lock(kLockTimeoutMs) != platform::WaitResult::Signalled)
        return -1;
    // Count and time are copied under one lock, so they belong to the same period even if another
    // thread calls Reset. On a failed call `since` is left untouched.
    const int count = m_count;
    if (since)
        *since = m_since;
    m_lock->Unlock();
    return count;
}

void CZkErrorCounter::Reset() {
    if (!m_open || m_lock->Lock(kLockTimeoutMs) != platform::WaitResult::Signalled)
        return;
    m_count = 0;
    m_since = platform::Time::Now();
    Write();
    m_lock->Unlock();
}

void CZkErrorCounter::Read() {
    m_count = 0;
    m_since = platform::Time::Now();
    if (!m_open)
        return;
    char buffer[kReadLimit];
    // A failed read and an empty file both give an empty text, so the count stays 0.
    const ssize_t size = m_file.ReadAt(0, buffer, sizeof buffer);
    const std::string_view text(buffer, size > 0 ? static_cast<size_t>(size) : 0);
    const size_t semicolon = text.find(';');
    // Without a semicolon the whole text is taken as the date, because substr accepts npos as a
    // length, and the count stays 0.
    m_since = common::ParseDateTime(text.substr(0, semicolon));
    if (semicolon != std::string_view::npos)
        m_count = std::max(common::StrToIntDef(text.substr(semicolon + 1), 0), 0);  // -1 would read as "closed"
}

bool CZkErrorCounter::Write() {
    if (!m_open)
        return false;
    const std::string line = m_since.ToStoredText() + ";" + std::to_string(m_count);
    if (!m_file.WriteAt(0, line))
        return false;
    // Writing at 0 does not shorten the file. When the count falls from 12 to 0, the old last
    // digit would remain and the line would end in ";02".
    if (m_file.Length() != static_cast<int64_t>(line.size()))
        m_file.SetLength(static_cast<int64_t>(line.size()));
    m_file.Sync();
    return true;
}
