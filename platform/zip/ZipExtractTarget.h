#pragma once
// Where an extracted entry goes: a path that stays inside the target folder, whose folders are
// made first. The file itself is written through platform::AtomicFile, so that it appears under
// its name only once it is complete.

#include <string>

namespace platform::zip {

// The entry's path relative to the target folder ('/' separators, no empty or "." parts); only
// the last part without keepPath. Throws CZipException unsafeName for an absolute path, a drive
// letter, a ".." part or a NUL byte, and for a name with nothing left.
std::string SafeRelativePath(const std::string& name, bool keepPath);

// Creates the folders of relative below root (root itself must exist or is created); throws
// CZipException fileError, also when a part exists and is not a folder.
void CreateFolders(const std::string& root, const std::string& relative);

}  // namespace platform::zip
