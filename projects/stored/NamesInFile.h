#pragma once
// The names a settings file holds, as the strict reading of a project file looks at them: every
// section and every key, a name written twice included (CIniFile finds only its first).

#include <string_view>

#include "platform/core/Error.h"

class CIniFile;

namespace projects {

// The key of a stored line, "FoldersCount" of "FoldersCount=2" (blanks before it passed over as the
// reader passes them over); empty for a line without "=".
std::string_view KeyOfLine(std::string_view line);

// The first name the file holds twice, as damage naming the file in Spanish: "la sección [Folder_0]
// está repetida", "la clave FoldersCount de la sección [Main] está repetida". The program writes
// each once; a name found twice comes from another hand (two copies pasted together, an edit), and
// which of the two the person meant cannot be told: the reader would take the first and the next
// save would drop the other. None when every name is there once.
platform::Error FindRepeatedName(const CIniFile& ini);

}  // namespace projects
