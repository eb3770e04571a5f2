#include "engine/run/RunStoreQueue.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/zip/ArchiveAddAhead.h"
#include "projects/catalogue/CBkFileEntry.h"

namespace engine {

RunStoreQueue::RunStoreQueue(platform::ArchiveObject& archive, int level, const std::vector<CZkBkArchiveFile>& files)
    : m_files(files), m_level(level), m_compressing(platform::ArchiveAddAhead::For(archive)) {
    if (!m_compressing) {
        try {
            m_testing = std::make_unique<platform::ExclusiveReadAhead>();
        } catch (const std::system_error&) {
            // no thread to be had: each file is tested as it is stored
        }
    }
    if (m_compressing || m_testing)
        m_queued.resize((m_compressing ? m_compressing->Depth() : platform::ExclusiveReadAhead::kDefaultDepth) + 1);
}

RunStoreQueue::~RunStoreQueue() = default;

platform::ArchiveAddInfo RunStoreQueue::AddOf(const CZkBkArchiveFile& file, int level) {
    platform::ArchiveAddInfo add;
    add.sourcePath = file.SourcePath();
    add.nameInArchive = file.NameInArchive();
    add.level = level;
    add.modificationTime = static_cast<time_t>(file.entry->Time.Seconds());
    add.attributes = file.entry->Attributes;
    return add;
}

void RunStoreQueue::QueueAhead() {
    while (m_next < m_files.size() && (m_compressing ? m_compressing->HasRoom() : m_testing->HasRoom())) {
        const CZkBkArchiveFile& file = m_files[m_next];
        platform::ArchiveAddInfo& add = m_queued[m_next % m_queued.size()];
        add = AddOf(file, m_level);
        platform::FileInFolder at = m_folders.Locate(file);
        if (m_compressing)
            m_compressing->Queue(add, std::move(at));
        else
            m_testing->Queue(add.sourcePath, std::move(at));
        ++m_next;
    }
}

void RunStoreQueue::Begin() {
    if (m_compressing || m_testing)
        QueueAhead();
}

CZkBkFileToStore RunStoreQueue::Take() {
    CZkBkFileToStore next;
    const CZkBkArchiveFile* file = &m_files[m_taken];
    next.lookAgain = [this, file] { return m_folders.LocateAgain(*file); };
    if (!m_compressing && !m_testing) {
        ++m_taken;
        next.add = AddOf(*file, m_level);
        next.at = m_folders.Locate(*file);
        return next;
    }
    QueueAhead();
    next.add = std::move(m_queued[m_taken++ % m_queued.size()]);
    if (m_compressing) {
        platform::ArchiveAddAhead::File& made = m_compressing->Take();
        next.tested = &made.tested;
        next.prepared = made.prepared.get();
    } else {
        next.tested = &m_testing->Take();
    }
    return next;
}

}  // namespace engine
