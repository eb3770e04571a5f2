/*
 * Takes times, project names and locations out of archive paths by fixed character counts and by
 * climbing folders. Nothing here checks that a name has the expected form: short names are clamped
 * and give shorter or empty pieces. The functions share no state, and apart from the clock read
 * for new ids they work on their arguments alone.
 */
#include "projects/archives/ArchiveNames.h"

#include <algorithm>

#include "common/PathText.h"
#include "common/SizeDateText.h"
#include "platform/core/TextParts.h"

namespace projects {

namespace {

// Positions past the end mean the end, as the text editing of stored names always allowed.
void InsertAt(std::string& text, size_t position, std::string_view piece) {
    // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    text.insert(std::min(position, text.size()), piece);
#pragma GCC diagnostic pop
}

}  // namespace

platform::Time ParseArchiveTime(std::string_view text) {
    std::string rebuilt(text);
    for (char& c : rebuilt) {
        if (c == '-')
            c = '/';
        else if (c == '#')
            c = ':';
        else if (c == '_')
            c = ' ';
    }
    // MM/DD/YYYY HH:MM:SS -> DD/MM/YYYY HH:MM:SS
    rebuilt.erase(0, std::min<size_t>(3, rebuilt.size()));
    // "07-01-2009_14#05#59" is by now "01/2009 14:05:59"; putting "07" at 3 and "/" at 5 gives
    // "01/07/2009 14:05:59".
    InsertAt(rebuilt, 3, text.substr(0, std::min<size_t>(2, text.size())));
    InsertAt(rebuilt, 5, "/");
    return common::ParseDateTime(rebuilt);
}

std::string ArchiveDisplayName(const std::string& path) {
    const std::string name = common::GetFileNameExt(path);
    // The 25 characters are "_m", the 19 of the time and ".zip".
    return name.size() > 25 ? name.substr(0, name.size() - 25) : std::string();
}

int32_t GetUniqueTime(const std::vector<CBkFolderLocation>& locations) {
    auto t = static_cast<int32_t>(platform::Time::Now().Seconds());
    // Every candidate is checked against the whole list, so its order does not matter: with 1000
    // and 1001 taken, a start at 1000 gives 1002.
    while (std::any_of(locations.begin(), locations.end(), [t](const CBkFolderLocation& l) { return l.Id == t; }))
        ++t;
    return t;
}

std::string DiskSetProjectName(const std::string& path) {
    return platform::LastPart(platform::FolderOf(platform::FolderOf(path)));
}

std::string LocationFolder(const std::string& path, int parts) {
    std::string folder = path;
    for (int i = 0; i < parts && !folder.empty(); ++i)
        folder = platform::FolderOf(folder);
    return common::AddBackslash(folder);
}

platform::Time SetFolderTime(const std::string& path) {
    const std::string name = platform::LastPart(platform::FolderOf(path));
    return platform::Time(common::StrToIntDef(name, 0));
}

}  // namespace projects
