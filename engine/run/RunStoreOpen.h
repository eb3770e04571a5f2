#pragma once
// The open of one selected file as the store reads it: its open test made ahead (RunStoreQueue),
// else made here, and made again for each later read of the file, on the descriptor it holds (the
// same file, tested as it is now) or, once that was closed (the file read ahead), where it was
// opened. A file no longer found in the folder it was opened in is looked for again where its path
// leads now (CZkBkFileToStore::lookAgain): a folder saved whole puts a new folder at the name, and
// the one opened before is left empty.

#include <functional>
#include <string>

#include "engine/run/CZkBkFileToStore.h"
#include "platform/core/Error.h"
#include "platform/core/ExclusiveOpen.h"

namespace engine {

class RunStoreOpen {
public:
    // The file's open test: the one made ahead, or made now.
    explicit RunStoreOpen(const CZkBkFileToStore& item);
    RunStoreOpen(const RunStoreOpen&) = delete;
    RunStoreOpen& operator=(const RunStoreOpen&) = delete;

    // The test made again for the next read.
    void Again();

    const std::string& Path() const { return m_path; }
    // Whether the last test passed, and else where it stopped.
    const platform::Status& Readable() const { return m_readable; }
    platform::ExclusiveReadStep Step() const { return m_step; }
    // The file as the last test opened it.
    platform::ExclusiveReadFile& File() const { return *m_opened; }
    // Whether the file in hand is the one the test made ahead opened.
    bool TestedAhead() const { return m_tested && m_opened == &m_tested->file; }
    // Whether the file's folder was opened (a failed test then failed at the file's own name).
    bool FolderOpened() const { return !m_at->folder || static_cast<bool>(m_at->folder->fd); }

private:
    // The open made again where the file's path leads now, when the last one found nothing.
    void LookAgainIfGone();

    const std::string& m_path;
    const platform::FileInFolder* m_at;
    platform::FileInFolder m_foundAgain;
    const std::function<platform::FileInFolder()>& m_lookAgain;
    platform::ExclusiveReadAhead::Tested* m_tested;
    platform::ExclusiveReadFile m_own;
    platform::ExclusiveReadFile* m_opened = &m_own;
    platform::Status m_readable;
    platform::ExclusiveReadStep m_step = platform::ExclusiveReadStep::Open;
};

}  // namespace engine
