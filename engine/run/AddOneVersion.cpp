#include "engine/run/AddOneVersion.h"

#include <optional>

#include "platform/zip/CZipException.h"

namespace engine {

AddedVersion AddOneVersion(platform::ArchiveObject& archive, platform::ArchiveAddInfo& add, VersionReads& reads) {
    for (int read = 1;; ++read) {
        add.takeChangedAsRead = read == kReadsOfAChangingFile;
        try {
            const std::optional<platform::FileVersionRead> added = archive.ArchiveAddFileWithInfo(add);
            if (!added)
                return {false, {}, read};
            return {true, *added, read};
        } catch (const platform::CZipException& e) {
            if (e.m_iCause != platform::CZipException::fileChanged)
                throw;
        }
        // What was read is no one version of the file: its entry goes, and the file is read again.
        archive.ArchiveCloseNewEntry(true);
        if (!reads.ReadAgain(add))
            return {false, {}, read};
    }
}

}  // namespace engine
