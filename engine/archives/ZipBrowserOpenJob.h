#pragma once
// The browser's open: the catalogue stored inside a project's archive read into rows, each file
// tied to the archive of the backup chain that holds it, and each row's compressed size and flags
// read from that archive. A catalogue that cannot be read whole is reported; the rows of an
// archive of the chain that cannot be found are marked missing. Runs on the job's thread.

#include "engine/archives/ZipJob.h"

namespace engine {

// Why an archive without a file list does not open in the browser, and where it does.
inline constexpr const char* kNoFileListText =
    "El Explorador muestra la cadena de copias de un proyecto, y este archivo no guarda la lista de "
    "archivos de ninguno. Ábralo con el Visor ZIP.";

// Opens the archive at `path`.
ZipJobResult RunBrowserOpenJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, const std::string& path);

}  // namespace engine
