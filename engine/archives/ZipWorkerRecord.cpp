/*
 * Hands over or drops what a record holds about its archive, while the archive object itself stays
 * with its record.
 */
#include "engine/archives/ZipWorkerRecord.h"

#include <utility>

#include "platform/zip/CZipException.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/catalogue/CBkProjectFileList.h"

namespace engine {

ZipWorkerRecord::ZipWorkerRecord(ZipWindowKind kind, std::string tempFolder, std::shared_ptr<CBkArchiveIndex> archiveIndex)
    : kind(kind), tempFolder(std::move(tempFolder)), archiveIndex(std::move(archiveIndex)) {}

// Defined here because the unique_ptr to CBkProjectFileList needs the complete type to delete it,
// and the header only declares that class.
ZipWorkerRecord::~ZipWorkerRecord() = default;

void ZipWorkerRecord::TakeOpened(ZipWorkerRecord& opened) {
    archiveFolder = std::move(opened.archiveFolder);
    archiveName = std::move(opened.archiveName);
    archiveTime = opened.archiveTime;
    loaded = opened.loaded;
    rows = std::move(opened.rows);
    sortKeys = std::move(opened.sortKeys);
    totalSize = opened.totalSize;
    totalCompressed = opened.totalCompressed;
    password = std::move(opened.password);
    passwordExpected = opened.passwordExpected;
    // The archive object is not moved, so this record's own one must be given the password just
    // taken.
    archive.ArchiveSetPassword(password.Key());
    catalogue = std::move(opened.catalogue);
    projectName = std::move(opened.projectName);
    backupKind = opened.backupKind;
    group = std::move(opened.group);
    // The flag was copied, not moved; clearing it keeps a later opened.Close() from calling
    // ArchiveClose.
    opened.loaded = false;
}

void ZipWorkerRecord::Close() {
    if (loaded) {
        // Cleared before the call, so the record counts as closed even when ArchiveClose throws.
        loaded = false;
        try {
            archive.ArchiveClose();
        } catch (const platform::CZipException&) {
        }
    }
    ClearPassword();
    rows.clear();
    rows.shrink_to_fit();
    sortKeys = {};
    catalogue.reset();
    group.reset();
    totalSize = 0;
    totalCompressed = 0;
}

void ZipWorkerRecord::ClearPassword() {
    password = engine::ArchivePassword();
    archive.ArchiveSetPassword("");
}

}  // namespace engine
