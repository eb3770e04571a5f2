#pragma once
// What an extracted entry's file is given, the same whichever thread writes it (the calling
// thread for an entry extracted alone, a helper for one of ArchiveExtractEntries' window): its
// path below the target folder, its mode and its owner, and its name once it is complete; and how
// a stop of an extraction is told.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/UniqueFd.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipEntryRecord.h"

namespace platform::zip {

// Where an entry goes below the target folder, as the messages name it: one '/' between them
// whether or not the folder ends with one.
std::string ExtractTargetPath(const std::string& folder, const std::string& relative);

// The permission bits of the entry's file: its stored ones where it has any; else 0644 (0444 for an
// entry without a Unix mode whose attribute word says read-only) less the umask, read into `umask`
// when first needed.
FileMode ExtractedMode(const ZipEntryRecord& e, std::optional<FileMode>& umask);

// The owner an extracted file gets when owners are kept, with `mode` and the set-user, set-group and
// sticky bits its entry records (given back only with the owner that had them).
std::optional<AtomicFile::Owner> ExtractedOwner(const ZipEntryRecord& e, FileMode mode, bool keepOwners);

// Names the file (its data flushed first where the name holds a file, AtomicFile::replaceSafe, or
// where its file system's flush may not reach the disk, AtomicFile's rule); throws CZipException
// fileError.
void GiveFinalName(AtomicFile& out, std::shared_ptr<const TargetFolder>* folder = nullptr, UniqueFd* file = nullptr);

// Whether the exception is a stop asked by the progress callback.
bool IsStop(const CZipException& e);

// Runs an action that reports its progress: a stop asked by the callback has left everything as
// it was before the action (a file not yet under its name), so the stop is a safe one.
template <class Action>
void StoppedSafely(Action&& action) {
    try {
        action();
    } catch (const CZipException& ex) {
        if (ex.m_iCause == CZipException::abortedAction)
            throw CZipException(CZipException::abortedSafely, ex.m_detail);
        throw;
    }
}

}  // namespace platform::zip
