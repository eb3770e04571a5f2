#pragma once
// Taking paths apart and putting them together. Paths are Linux paths with '/' as the only
// separator; the "backslash" functions keep their names and work on '/'.
//
// A path splits into drive, folder, name and extension:
//   drive      always empty: a Linux path names no drive (the volume that holds a path is
//              GetVolumeRootPath's answer, the mount point);
//   folder     everything up to and including the last '/';
//   name       what follows the last '/' up to the last '.' of it;
//   extension  from that '.' on, dot included.
// A folder path without a trailing '/' therefore has its last folder taken as a name. A dot that
// starts the name (".bashrc") belongs to the name: hidden files have no extension.
// No function here touches the file system, and none fails.

#include <string>

namespace common {

// The folder part, "/a/b/f.txt" -> "/a/b/", "f.txt" -> "". With no drive in a path, it is also the
// folder without the drive (GetDirOnly on a system with drives).
std::string GetFileDir(const std::string& path);
std::string GetFileNameExt(const std::string& path);  // "/a/b/f.txt" -> "f.txt"
std::string GetFileExt(const std::string& path);      // "a.b.c" -> ".c"; "" without an extension
std::string GetFileDrive(const std::string& path);    // always ""

// The path with its extension replaced; a dot is put in front of a new extension that lacks one,
// and an empty extension removes it.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// The folder part of the path after a leading prefix is cut off (when the path starts with it).
std::string GetRelativeDir(const std::string& path, const std::string& prefix);

// The text with a '/' appended, unless it is empty or already ends with one.
std::string AddBackslash(const std::string& text);
// The text with one trailing '/' removed; the root "/" stays, as "" would name no folder.
std::string RemoveBackslash(const std::string& text);

// A file or folder name inside a folder, whether or not the folder text ends with '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace common
