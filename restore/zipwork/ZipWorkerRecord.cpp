/*
 * Makes and ends the worker record and clears its password; ClearPassword also hands the archive
 * an empty one, so both change together.
 */
#include "restore/zipwork/ZipWorkerRecord.h"

#include "projects/archives/CBkProjectArchives.h"
#include "projects/catalogue/CBkProjectFileList.h"

namespace restore {

ZipWorkerRecord::ZipWorkerRecord(ZipWindowKind kind) : kind(kind) {}

ZipWorkerRecord::~ZipWorkerRecord() = default;

void ZipWorkerRecord::ClearPassword() {
    password.clear();
    passwordGiven = false;
    archive.ArchiveSetPassword("");
}

}  // namespace restore
