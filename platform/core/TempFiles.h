#pragma once
// The temporary files of atomic saves and extractions, and the sweep that removes those a killed
// process left behind.
//
// A save writes "<name>.qbtmp-<boot>-<pid>-<start>-XXXXXX" beside its target and renames it over
// the target when complete. A process killed in between (SIGKILL, a crash) leaves that file for
// ever unless someone removes it, and a save of a large file or a long extraction can leave
// hundreds of megabytes. The name says who wrote it: <boot> tags the running system (from its
// boot id), <pid> and <start> (the process start time in clock ticks since boot) name the process,
// so that a later process can tell a file of a live save from one of a dead process even when the
// process id has been given to another process since.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DirectoryReader.h"
#include "platform/core/Error.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/UniqueFd.h"

namespace platform {

// "<boot>-<pid>-<start>" of this process, as its temporary files' names carry it: anything else a
// process names after itself, to be told by later from what a live process holds, carries it too.
std::string ProcessOwnerTag();
// Whether the process a ProcessOwnerTag text names has ended: true when no process of this boot
// has that id and start; for a tag of another boot, `otherBootGone` is the answer (the caller knows
// whether the thing may belong to another machine). False for a text that is not such a tag.
bool IsProcessOwnerGone(std::string_view tag, bool otherBootGone);

// Whether the file at `path`, named after the process that `tag` names, was left by a process that
// has ended: a regular file (never a link) of this user, or of anyone where this process may give
// files away, whose process is gone, or of another boot (or another machine sharing the folder)
// when it was last written before this system started. A tag written or read without /proc tells
// no boot and no start: the process of that id, alive or not here, decides.
bool IsLeftByEndedProcess(std::string_view tag, const std::string& path);

// The sweep every kind of leftover shares: lists `folder` (kinds only) and removes with `remove`
// each item that `stale` picks (given the item and its path). A folder that does not exist holds
// nothing, and an item gone meanwhile is no failure. Returns how many went; the first failure
// after every other item was tried.
Result<size_t> RemoveStaleItems(const std::string& folder,
                                const std::function<bool(const DirectoryItem&, const std::string&)>& stale,
                                const std::function<Status(const std::string&)>& remove);
// Runs `sweep` on each folder: how many went in all; the first failure after every folder was swept.
Result<size_t> SweepFolders(const std::vector<std::string>& folders,
                            const std::function<Result<size_t>(const std::string&)>& sweep);

// The mkstemp pattern of a temporary file beside `path` for this process: the name is cut short
// where the rest would make it longer than a name may be.
std::string TempFilePattern(const std::string& path);

// A temporary name for `name` (a file name, no folder) of the form TempFilePattern gives, its
// random part filled in.
std::string TempNameFor(const std::string& name);

// Makes a new file of the temporary form for `name` in the folder, as mkostemp would: its name in
// `tempName`, 0600, never through a link.
UniqueFd MakeTempFileIn(const UniqueFd& folder, const std::string& name, std::string& tempName);

// True when `name` (a file name, no folder) has the form of our temporary files.
bool IsTempFileName(const std::string& name);

// Removes the temporary files of our form directly in the folder open on `folder` (`path` names
// it in failures) that no live process can own: of a process of this system that has ended (or
// whose id now belongs to a process started later), or of another boot (or another machine sharing
// the folder) when the file was last written before this system started. Only regular files of
// this user, or of anyone where this process may give files away (root gives a file its owner
// before its name: the name's tag says whose it is); never a link, never another file. The empty
// folders of that form go the same way (a folder made under a temporary name, FolderMaker.h).
// Everything is listed, looked at and removed relative to the descriptor, whatever the folder's
// path names meanwhile. Returns how many were removed. The first failure (the folder cannot be
// listed, a stale file cannot be removed) is the result after every other file was tried.
Result<size_t> RemoveStaleTempFilesIn(int folder, const std::string& path);
// The same in the folder at `folder` (a link to a folder followed); a folder that does not exist
// holds none.
Result<size_t> RemoveStaleTempFiles(const std::string& folder);
// The same in the folder at `folder` and in each folder directly in it, each of those opened through
// the folder's descriptor and never through a link, so that a link put at a folder's name after the
// listing leads the sweep nowhere.
Result<size_t> RemoveStaleTempFilesWithSubfolders(const std::string& folder);

// RemoveStaleTempFilesIn once per process for each folder (known by its path, device and inode),
// before the first save into it: the folder the writer holds open, never what its path names by now.
// Failures are left for the save itself to meet. A caller that knows the folder's identity gives it.
void RemoveStaleTempFilesOnce(int folder, const std::string& path, FileIdentity identity = {});

}  // namespace platform
