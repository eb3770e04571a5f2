#pragma once
// Removing archives of the archive index: which later archives of the same chain still need one
// (their catalogue assigns files to it), deleting an archive's file with its split volumes, and
// taking an archive off the index only once its file is gone. Any thread; nothing here draws.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"

class CBkArchiveIndex;
class CBkArchiveRecord;

namespace restore {

using ArchiveList = std::vector<std::shared_ptr<CBkArchiveRecord>>;

// The archives of the same groups, later than one being removed and not removed themselves, whose
// catalogue holds files of a removed archive: they could not be restored whole without it. Each once,
// oldest first. An archive whose catalogue cannot be read is named too (it may need it).
ArchiveList FindDependentArchives(const ArchiveList& removing);

// Deletes the archive's file and its split volumes (".z01" ... beside it). A file already missing
// counts as deleted. The first failure, naming the file and the system's reason.
platform::Status DeleteArchiveFiles(const std::string& path);

struct RemovalFailure {
    std::shared_ptr<CBkArchiveRecord> archive;
    platform::Error error;
};

// Deletes each archive's files and takes those whose file is gone off their group, then writes the
// index (when any was taken off). An archive no group lists is left alone. An archive that could not be deleted stays listed and is
// returned with the reason; a failed save of the index is returned too (without an archive).
std::vector<RemovalFailure> RemoveArchives(CBkArchiveIndex* index, const ArchiveList& removing);

}  // namespace restore
