#pragma once
// The names of the files in a project's folder that more than its owner opens: the project's
// settings and its catalogue. Every backup archive carries both as entries of the same names, which
// the restore and the archive windows look for.

namespace projects {

inline constexpr const char* kProjectFileName = "project.cfg";
inline constexpr const char* kCatalogueFileName = "LastFilesList.lst";

}  // namespace projects
