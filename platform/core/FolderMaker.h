#pragma once
// Folders that appear at their names already given their owner and mode (a restore's folders,
// their owners' at every moment). Each is made 0700 under a temporary name beside its place (the
// form of the temporary files, TempFiles.h), given its owner and mode through its descriptor, and
// only then renamed to its name, never over anything. A process killed on the way leaves at most
// an empty folder of the temporary form, which the next process that makes a folder beside it
// removes (RemoveStaleTempFilesOnce); the name itself is never seen without its owner and mode.

#include <functional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/UniqueFd.h"

namespace platform {

// How the folders are made: what each is given, decided by the caller, and what the caller is
// told of each once it has its name.
struct FolderMaker {
    // What the folder about to be made at the whole path `path` is given before it is named.
    std::function<FolderMaking(const std::string& path)> making;
    // The folder just named at `path`, open on `folder`, given `given`; `owner` says whether the
    // system gave it its owner (GiveMadeFolder). May be empty.
    std::function<void(const UniqueFd& folder, const std::string& path, const FolderMaking& given,
                       const Status& owner)>
        made;

    // For tests: called with the whole path of each folder made so, once it is made under its
    // temporary name and before it is opened and given anything, so that a test can end the
    // process there or put something else at the temporary name.
    static std::function<void(const std::string& path)> MadeHook;
    // For tests: called with the whole path of each folder made so, once it is given its owner and
    // mode and before it is renamed to its name.
    static std::function<void(const std::string& path)> GivenHook;
};

// Makes the folder `name` of the folder open on `parent`, whose whole path is `path`, as `maker`
// says, and returns it open. Where something took the name meanwhile, the temporary folder goes
// and the failure has code EEXIST: the caller opens what is there. Where the temporary folder or
// the name ended up holding anything but the folder made (another user moving folders beside
// it), the failure says so (TemporaryFolderSwapped, NameTakenFromFolder) and nothing is made
// through it; else the failure is the system's.
Result<UniqueFd> MakeGivenFolderAt(int parent, const std::string& name, const std::string& path,
                                   const FolderMaker& maker);

}  // namespace platform
