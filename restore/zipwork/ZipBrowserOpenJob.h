#pragma once
// The browser's open: the catalogue stored inside a project's archive read into rows, each file
// tied to the archive of the backup chain that holds it, and each row's compressed size and flags
// read from that archive. A catalogue that cannot be read whole is reported; the rows of an
// archive of the chain that cannot be found are marked missing. Runs on the job's thread.

#include "restore/zipwork/ZipJob.h"

namespace restore {

inline constexpr const char* kCatalogueEntryName = "LastFilesList.lst";

ZipJobResult RunBrowserOpenJob(ZipWorkerRecord& record, ZipJobPrompts& prompts);

}  // namespace restore
