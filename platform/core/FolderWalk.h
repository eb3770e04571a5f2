#pragma once
// The walk to a folder by its whole path, a part at a time from '/', each part opened relative to
// the one above it: a link on the way is followed only where the link rule allows it
// (MayFollowLink), and only in the parts the caller puts under that rule; anything else that is
// not a folder is refused. RootFolder opens its folders so (making the missing ones on the way),
// and so is a path looked at to tell whether it still holds a folder (FileIdentity.h).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

namespace platform {

// Whether `error` is the refusal of a link that stands where a folder belongs (LinkInPlaceOfFolder),
// or of whatever stood there as the folder was opened (SwappedForFolder).
bool IsLinkInPlaceOfFolder(const Error& error);

// `relative` below `root` in one call that refuses every link, and with `beneath` anything
// outside root. -1 with errno; ENOSYS when the kernel cannot.
int OpenWithoutLinks(int root, const std::string& relative, uint64_t flags, bool beneath);

// The folder `name` of `parent`, never through a link at that name; -1 with errno. A folder of this
// user may lack its read bit (made 0300 by its owner): it is still opened (O_PATH), and only what
// needs a readable descriptor (a flush of its entries) is left out.
int OpenFolderAt(int parent, const char* name);

// Why the part `name` of `parent` (at the whole path `path`) could not be opened as a folder, with
// errno `code` as the open left it.
Error NotAFolder(int parent, const std::string& name, const std::string& path, int code);

// The path made absolute, without its empty and "." parts nor a '/' at its end (but for "/"
// itself). Its ".." parts stay: the walk takes each to the folder above the one it reached, as the
// system does (after a link, above the link's target), so that it reaches the folder every other
// program reaches by that path.
std::string WholeFolderPath(const std::string& path);

// How a part of the walk is opened: `name` of `parent`, at the whole path `reached`. Not open with
// errno as the open left it, or with `failure` set, which ends the walk.
using OpenFolderPart =
    std::function<UniqueFd(int parent, const std::string& name, const std::string& reached, Error& failure)>;

// The folder at `whole` (a WholeFolderPath), reached a part at a time from '/', each part opened by
// `open` (OpenFolderAt where it is empty). A link in a part that ends at or before `ruleEnd` is
// followed where the link rule allows it (else ELOOP with LinkNotFollowed); anything else that is
// not a folder is refused as NotAFolder tells it.
Result<UniqueFd> WalkToFolder(const std::string& whole, size_t ruleEnd, const OpenFolderPart& open = {});

}  // namespace platform
