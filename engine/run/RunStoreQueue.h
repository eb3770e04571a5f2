#pragma once
// The selected files on their way to the store, in the selection's order. Each file's add is made
// once (what its entry records, at the archive's compression level), its folder opened from its root (RunSourceFolders), and its open
// test made ahead while the files before it are stored: on the archive's workers, which also read
// and compress the small ones (platform::ArchiveAddAhead), else on a helper thread
// (platform::ExclusiveReadAhead), else not at all. Files are queued ahead in Begin, before the
// store, and then only in Take, that is between two files' stores and so after their pause and stop
// checkpoints: a paused run holds the workers once they finished what was queued.
// A file whose open test found no descriptor free, or that the workers gave back untested, is tested
// again on the caller's thread at its turn, the files ahead giving theirs back first where it finds
// none (GiveBackDescriptors): the store waits for its own descriptors rather than fail a file.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/run/CZkBkFileToStore.h"
#include "engine/run/CZkBkSelection.h"
#include "engine/run/RunSourceFolders.h"

namespace platform {
class ArchiveAddAhead;
}

namespace engine {

class RunStoreQueue {
public:
    // The files of `files`, which must stay as they are while the queue lives, to be added to
    // `archive` at compression `level` (-1 the default, 0 store, 1..9).
    RunStoreQueue(platform::ArchiveObject& archive, int level, const std::vector<CZkBkArchiveFile>& files);
    ~RunStoreQueue();
    RunStoreQueue(const RunStoreQueue&) = delete;
    RunStoreQueue& operator=(const RunStoreQueue&) = delete;

    // Queues the first files, so that the workers begin on them while the caller does what comes
    // before their store (the catalogue's save); before the first Take.
    void Begin();

    // The next file's add and what was made of it ahead; once for each file, in order. What it
    // points at stays valid until the next Take or the end of the queue; its lookAgain, on this
    // thread, while the queue lives.
    CZkBkFileToStore Take();

    // For the caller short of descriptors (the catalogue's save): the files open ahead closed, to
    // be tested again at their turn; false where none was open.
    bool GiveBackDescriptors();

    // How a selected file is added: from its source path under its name in the archive, with the
    // time and attributes its entry records.
    static platform::ArchiveAddInfo AddOf(const CZkBkArchiveFile& file, int level);

private:
    // Files queued ahead while there is room.
    void QueueAhead();
    // The open test of `file` made here into `tested`, again while it finds no descriptor free and
    // the files ahead had some to give back.
    void TestHere(const CZkBkArchiveFile& file, platform::ExclusiveReadAhead::Tested& tested);

    const std::vector<CZkBkArchiveFile>& m_files;
    const int m_level;
    RunSourceFolders m_folders;
    std::unique_ptr<platform::ArchiveAddAhead> m_compressing;
    std::unique_ptr<platform::ExclusiveReadAhead> m_testing;
    // The adds of the files queued ahead and not taken, file i in slot i % size: room for as many
    // as either kind of queue holds, made once.
    std::vector<platform::ArchiveAddInfo> m_queued;
    size_t m_next = 0;   // the first file not queued
    size_t m_taken = 0;  // the first file not taken
};

}  // namespace engine
