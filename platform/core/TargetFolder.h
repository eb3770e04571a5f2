#pragma once
// A folder files are made in, held open for all of them (a restore's files of one folder, the
// program home's), with what is learnt of it once, as it is held: what it is, whether its file
// system's flush (syncfs) reaches the disk and its files' closes report nothing, whether files made
// there take the mode they are made with, and whether what killed saves left there was swept away.
// Made where the folder is opened or held, and passed on to what makes files there
// (AtomicFile::OpenIn), names them (NamingBatches, NamesToFlush) and opens it again (the
// extraction's helpers, which check that they reach the same folder): none of them asks the
// system again. Shared, never copied: the files made in the folder hold it until they are named.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/FileIdentity.h"
#include "platform/core/UniqueFd.h"

namespace platform {

class TargetFolder {
public:
    // The folder open on `fd`, looked at now; an invalid descriptor is no folder, nothing learnt.
    static std::shared_ptr<const TargetFolder> Hold(UniqueFd fd);
    // The same where the caller has just looked at what it is (`identity`, known).
    static std::shared_ptr<const TargetFolder> Hold(UniqueFd fd, const FileIdentity& identity);
    // The same for a descriptor shared with others (a HeldFolder's), which stays shared.
    static std::shared_ptr<const TargetFolder> Hold(std::shared_ptr<const UniqueFd> fd);
    explicit TargetFolder(std::shared_ptr<const UniqueFd> fd, FileIdentity identity = {});
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;

    bool IsOpen() const { return m_fd->IsOpen(); }
    const UniqueFd& Descriptor() const { return *m_fd; }
    int Get() const { return m_fd->Get(); }
    // What the folder is; the empty value where it could not be looked at.
    const FileIdentity& Identity() const { return m_identity; }
    uint64_t Device() const { return m_identity.device; }
    // Its file system's flush (syncfs) reaches the disk (SyncfsReachesTheDisk).
    bool SyncfsReaches() const { return m_syncfsReaches; }
    // A file's close there reports nothing its writes did not (CloseReportsNothing).
    bool ClosesQuietly() const { return m_closesQuietly; }
    // A file made there gets the permission bits it is made with, less the umask
    // (MadeFilesTakeTheirMode).
    bool TakesModes() const { return m_takesModes; }
    // Removes what killed saves left in the folder before the first file is made in it through this
    // value, and once per process for one folder (RemoveStaleTempFilesOnce); `path` names it.
    void SweepOnce(const std::string& path) const;

private:
    std::shared_ptr<const UniqueFd> m_fd;
    FileIdentity m_identity;
    bool m_syncfsReaches = false;
    bool m_closesQuietly = false;
    bool m_takesModes = false;
    mutable std::atomic<bool> m_swept{false};
};

}  // namespace platform
