#pragma once
// "Ver" and "Abrir": one row of an archive window extracted into a folder of its own, made fresh
// for this view in the program's temporary folder and readable by this user alone, so that what
// is opened is the file extracted now and nothing else. The window opens the file and removes the
// folder when it closes. Runs on the job's thread.

#include "engine/archives/ZipJob.h"

namespace engine {

class ZipEntryAccess;

// Extracts row `row` into a new folder below the record's temporary folder. On success
// `result.viewedFile` is the extracted file and `folder` the folder made for it (also when the job
// failed after making it, so that the window can remove it).
ZipJobResult RunViewJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipEntryAccess& access, uint32_t row,
                        std::string& folder);

}  // namespace engine
