#include "platform/zip/ZipExtractFile.h"

#include <sys/stat.h>

#include "platform/core/FileAttributes.h"

namespace platform::zip {

namespace {

// Whether the entry's stored mode gives the extracted file its permission bits.
bool TakesStoredMode(uint32_t mode) { return mode != 0 && (S_ISREG(mode) || (mode & S_IFMT) == 0) && (mode & 0777) != 0; }

}  // namespace

std::string ExtractTargetPath(const std::string& folder, const std::string& relative) {
    return !folder.empty() && folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

FileMode ExtractedMode(const ZipEntryRecord& e, std::optional<FileMode>& umask) {
    const uint32_t mode = e.UnixMode();
    if (TakesStoredMode(mode))
        return static_cast<FileMode>(mode & 0777);
    if (!umask)
        umask = CurrentUmask();
    // Without permission bits the file could not be read back: such a mode says nothing, and its
    // attribute word (read-only, for want of a write bit) neither.
    if (mode != 0 && (S_ISREG(mode) || (mode & S_IFMT) == 0))
        return 0644 & ~*umask;
    return ((e.Attributes() & kAttrReadOnly) ? 0444 : 0644) & ~*umask;
}

std::optional<AtomicFile::Owner> ExtractedOwner(const ZipEntryRecord& e, FileMode mode, bool keepOwners) {
    ZipUnixOwner owner;
    if (!keepOwners || !e.UnixOwner(owner))
        return std::nullopt;
    const uint32_t stored = e.UnixMode();
    const FileMode special = TakesStoredMode(stored) ? static_cast<FileMode>(stored & 07000) : 0;
    return AtomicFile::Owner{owner.uid, owner.gid, static_cast<FileMode>(mode | special)};
}

void GiveFinalName(AtomicFile& out, std::shared_ptr<const TargetFolder>* folder, UniqueFd* file) {
    if (!out.Commit(folder, file))
        throw CZipException(CZipException::fileError, out.GetError());
}

bool IsStop(const CZipException& e) {
    return e.m_iCause == CZipException::abortedAction || e.m_iCause == CZipException::abortedSafely;
}

}  // namespace platform::zip
