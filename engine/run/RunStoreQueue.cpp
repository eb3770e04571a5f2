/*
 * Feeds selected files to the store one by one while later ones are already being opened, and
 * perhaps compressed, in the background. Two counters walk the same file list: queueing advances
 * one and taking the other, and the ring of adds between them links each background result to its
 * file. Begin fills the ring, and each Take refills it before handing out the next file, so
 * results must come off the background queue in the order they went in.
 */
#include "engine/run/RunStoreQueue.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/core/OpenFileLimit.h"
#include "platform/zip/ArchiveAddAhead.h"
#include "projects/catalogue/CBkFileEntry.h"

namespace engine {

namespace {

bool ShortOfDescriptors(const platform::Status& tested) {
    return !tested && platform::IsWantOfDescriptors(tested.GetError().SystemCode());
}

}  // namespace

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

// Defined here because the header only forward-declares ArchiveAddAhead, and unique_ptr needs the
// complete type to delete it.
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

// Call only when one of the two background queues exists: without m_compressing, m_testing is
// dereferenced unchecked.
void RunStoreQueue::QueueAhead() {
    while (m_next < m_files.size() && (m_compressing ? m_compressing->HasRoom() : m_testing->HasRoom())) {
        const CZkBkArchiveFile& file = m_files[m_next];
        // With 5 slots, file 7 goes into slot 2, the one file 2 had, so file 2 must have been
        // taken by then.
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
        if (made.untested || ShortOfDescriptors(made.tested.status))
            TestHere(*file, made.tested);
        next.tested = &made.tested;
        next.prepared = made.prepared.get();
    } else {
        next.tested = &m_testing->Take();
        if (ShortOfDescriptors(next.tested->status))
            TestHere(*file, *next.tested);
    }
    return next;
}

// Locate is inside the loop because opening the folder can itself fail for want of descriptors.
// With the helper thread GiveBackDescriptors returns false, so the test is made just once.
void RunStoreQueue::TestHere(const CZkBkArchiveFile& file, platform::ExclusiveReadAhead::Tested& tested) {
    do {
        tested.at = m_folders.Locate(file);
        platform::ExclusiveReadAhead::Test(tested);
    } while (ShortOfDescriptors(tested.status) && GiveBackDescriptors());
}

bool RunStoreQueue::GiveBackDescriptors() { return m_compressing && m_compressing->GiveBackDescriptors(); }

}  // namespace engine
