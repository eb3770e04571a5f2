#pragma once
// "Extraer": the rows of an archive window onto disk below the target folder, with the overwrite
// rules of the extract options, the password questions, and one question for each file that
// could not be written. Runs on the job's thread.

#include <cstdint>
#include <vector>

#include "engine/archives/ZipJob.h"

namespace engine {

class ZipEntryAccess;
struct ZipExtractOptions;

// Extracts the rows `order` names (indexes into the record's rows, in the order to take them) as
// `options` say. `result.extracted` counts the files written.
ZipJobResult RunExtractJob(ZipWorkerRecord& record, platform::ui::Prompter& prompts, ZipEntryAccess& access,
                           const ZipExtractOptions& options, const std::vector<uint32_t>& order);

// True when a row's name stays below the folder it is extracted into: not absolute, no ".." part.
// Rows carry names as the archive layer gives them, '/' between the parts ('\' and ':' are
// characters of a name; the layer itself refuses the drives and parents of names made on DOS).
bool IsSafeEntryName(std::string_view name);

}  // namespace engine
