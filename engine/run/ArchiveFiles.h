#pragma once
// Deleting what a backup run leaves in a folder: the files whose names match, never a folder, a
// link as a link.

#include <functional>
#include <string>

namespace engine {

// Deletes every item of the folder that is not a folder and whose name `wanted` accepts; true when
// each of those deletes succeeded, also when nothing matched.
bool DeleteFilesIn(const std::string& folder, const std::function<bool(const std::string&)>& wanted);

// Deletes the archive and all its split volumes: every file beside it whose name begins with the
// archive's name without its extension, followed by ".". The name is taken literally.
bool DeleteArchiveFiles(const std::string& archivePath);

}  // namespace engine
