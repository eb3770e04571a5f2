#pragma once
// Opening an archive in an archive window, on the job's thread. The viewer lists the archive's
// own entries; the browser (ZipBrowserOpenJob.h) starts the same way and then reads the
// catalogue inside.

#include "engine/archives/ZipJob.h"

namespace engine {

// The start both windows share: the record takes the archive's folder and name from `path`, the
// file must exist, its time is read, the archive layer opens it (with the volume callback the job
// installed). Sets the record's loaded flag.
// Throws CZkBkZipViewException (-5) with the texts the person sees.
void OpenArchiveFile(ZipWorkerRecord& record, const std::string& path);

// The viewer's open of the archive at `path`: one row per entry, the totals, whether a password
// will be needed. The archive stays open for the other jobs.
ZipJobResult RunViewerOpenJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, const std::string& path);

}  // namespace engine
