#pragma once
// What the archive index reads from the names of archive files and set folders.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Time.h"
#include "projects/archives/CBkFolderLocation.h"

namespace projects {

// The time in a 19-character text "MM-DD-YYYY_HH#MM#SS", the time part of archive names, read as
// local time by common::ParseDateTime (whose rules for invalid dates apply).
platform::Time ParseArchiveTime(std::string_view text);

// The project-name part of an archive file name ("Docs_m07-01-2009_14#05#59.zip" gives "Docs"):
// the name without its last 25 characters; empty for a name of 25 characters or fewer.
std::string ArchiveDisplayName(const std::string& path);

// A new location id: the current time in seconds, moved on past every id of the list.
int32_t GetUniqueTime(const std::vector<CBkFolderLocation>& locations);

// The project of a disk set's DiskSet.dat path: the folder above the set folder
// ("/bk/Docs/1000/DiskSet.dat" gives "Docs").
std::string DiskSetProjectName(const std::string& path);

// The folder that holds the path's last `parts` parts, with its trailing '/': the location of
// "<location><project>/<archive>" (2) and of "<location><project>/<set>/DiskSet.dat" and
// "<location>DISKS/<set>/SHDiskSet.dat" (3). Empty when the path has fewer folders.
std::string LocationFolder(const std::string& path, int parts);

// The date a set folder's name gives when its description file is missing: the name read as
// seconds since 1970 (atoi).
platform::Time SetFolderTime(const std::string& path);

}  // namespace projects
