#include "engine/run/RunStoreOpen.h"

#include <cerrno>

#include "platform/core/FileIdentity.h"
#include "platform/core/RootFolder.h"

namespace engine {

RunStoreOpen::RunStoreOpen(const CZkBkFileToStore& item)
    : m_path(item.add.sourcePath),
      m_at(item.tested ? &item.tested->at : &item.at),
      m_lookAgain(item.lookAgain),
      m_tested(item.tested) {
    if (m_tested) {
        m_readable = m_tested->status;
        m_step = m_tested->step;
        m_opened = &m_tested->file;
    } else {
        m_readable = platform::OpenExclusiveRead(*m_at, m_path, m_own, &m_step);
    }
    LookAgainIfGone();
}

void RunStoreOpen::Again() {
    if (m_opened->fd) {
        m_readable = platform::RetestExclusiveRead(m_path, *m_opened, &m_step);
        return;
    }
    m_readable = platform::OpenExclusiveRead(*m_at, m_path, m_own, &m_step);
    m_opened = &m_own;
    LookAgainIfGone();
}

namespace {

// A program that saves a folder whole again and again may put another folder at the name and
// empty the one found between the look and the open: looked for again while each look finds
// another folder, this many times at most.
constexpr int kLooksAgain = 4;

bool InTheSameFolder(const platform::FileInFolder& a, const platform::FileInFolder& b) {
    if (!a.folder || !b.folder || !a.folder->fd || !b.folder->fd)
        return false;
    const platform::Result<platform::FileIdentity> first = platform::IdentityOf(a.folder->fd, {});
    const platform::Result<platform::FileIdentity> second = platform::IdentityOf(b.folder->fd, {});
    return first && second && *first == *second;
}

}  // namespace

void RunStoreOpen::LookAgainIfGone() {
    for (int look = 0; look < kLooksAgain && m_lookAgain; ++look) {
        if (m_readable || m_readable.GetError().SystemCode() != ENOENT)
            return;
        platform::FileInFolder found = m_lookAgain();
        const bool sameFolder = InTheSameFolder(*m_at, found);
        m_foundAgain = std::move(found);
        m_at = &m_foundAgain;
        m_readable = platform::OpenExclusiveRead(*m_at, m_path, m_own, &m_step);
        m_opened = &m_own;
        if (sameFolder)
            return;  // the file is gone from the folder its path leads to
    }
}

}  // namespace engine
