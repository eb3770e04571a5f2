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

// The first name the reading looked for (CIniFile::NoteLookedUpNames) that the file holds written
// another way, as damage naming the file in Spanish, the name as expected and as written: a key or
// a section in other capitals or in letters outside ASCII that fold to its letters ("la clave
// bScheduleEnable de la sección [Main] falta: está escrita \"bscheduleenable\""), or with blanks
// around it (as other programs save "key = value"), a section line with more than a comment after
// its "]", or, where a section is missing, a section whose name is not plain ASCII (which of the
// program's sections it stands for cannot be told). Where the name was found, another spelling
// beside it is damage too ("la sección [Main] está repetida: también está escrita [MAIN]"): which
// of the two the person meant cannot be told. Lookups stay exact: the program writes every name as
// it reads it, and a name read as absent would take its default in silence and be dropped at the
// next save. None when no name looked for is there under another spelling.
platform::Error FindMisspelledName(const CIniFile& ini);

}  // namespace projects
