#include "engine/run/RunStoreQueue.h"

#include <system_error>
#include <utility>

#include "platform/zip/ArchiveAddAhead.h"
#include "projects/catalogue/CBkFileEntry.h"

namespace engine {

RunStoreQueue::RunStoreQueue(platform::ArchiveObject& archive, int level, const std::vector<CZkBkSelectedFile>& files)
    : m_files(files), m_level(level), m_compressing(platform::ArchiveAddAhead::For(archive)) {
    if (m_compressing)
        return;
    try {
        m_testing = std::make_unique<platform::ExclusiveReadAhead>();
    } catch (const std::system_error&) {
        // no thread to be had: each file is tested as it is stored
    }
}

RunStoreQueue::~RunStoreQueue() = default;

platform::ArchiveAddInfo RunStoreQueue::AddOf(const CZkBkSelectedFile& file, int level) {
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
        const CZkBkSelectedFile& file = m_files[m_next++];
        platform::ArchiveAddInfo add = AddOf(file, m_level);
        platform::FileInFolder at = m_folders.Locate(file);
        if (m_compressing)
            m_compressing->Queue(add, std::move(at));
        else
            m_testing->Queue(add.sourcePath, std::move(at));
        m_queued.push_back(std::move(add));
    }
}

CZkBkFileToStore RunStoreQueue::Take() {
    const CZkBkSelectedFile& file = m_files[m_taken++];
    CZkBkFileToStore next;
    if (!m_compressing && !m_testing) {
        next.add = AddOf(file, m_level);
        next.at = m_folders.Locate(file);
        return next;
    }
    QueueAhead();
    next.add = std::move(m_queued.front());
    m_queued.pop_front();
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
