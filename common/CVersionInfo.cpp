/*
 * Answers version questions from a name-to-text map that is filled once, on construction. The
 * program's own file gets the build's numbers and another file leaves the map empty. Both version
 * getters fetch their text through GetValue and tidy it with Normalised, so an empty map gives
 * empty text without a special case.
 */
#include "common/CVersionInfo.h"

#include "common/SystemFolders.h"
#include "platform/core/FileSystem.h"

// Two steps are needed: # does not expand its argument, so the outer macro expands the version
// number first and the inner one quotes the result.
#define QB_STRINGIFY_(x) #x
#define QB_STRINGIFY(x) QB_STRINGIFY_(x)

namespace {

// The build's version in the four-number form of a version record.
constexpr const char* kBuildVersion =
    QB_STRINGIFY(QB_VERSION_MAJOR) ", " QB_STRINGIFY(QB_VERSION_MINOR) ", " QB_STRINGIFY(QB_VERSION_PATCH) ", 0";

bool IsOwnProgram(const std::string& fileName) {
    if (fileName.empty())
        return true;
    return platform::SameFile(fileName, common::GetProgramPath());
}

// Commas become points and blanks go.
std::string Normalised(const std::string& version) {
    std::string out;
    for (char c : version) {
        if (c == ',')
            out += '.';
        else if (c != ' ')
            out += c;
    }
    return out;
}

}  // namespace

CVersionInfo::CVersionInfo(const std::string& fileName) {
    if (IsOwnProgram(fileName))
        m_values = {{"ProductVersion", kBuildVersion}, {"FileVersion", kBuildVersion}};
}

CVersionInfo::CVersionInfo(std::map<std::string, std::string> values) : m_values(std::move(values)) {}

std::string CVersionInfo::GetValue(const std::string& name) const {
    // Leading backslashes are skipped before the lookup, since the map's names have none; an empty
    // name, or one of backslashes alone, gives empty text.
    const size_t start = name.find_first_not_of('\\');
    if (start == std::string::npos)
        return {};
    auto it = m_values.find(name.substr(start));
    return it == m_values.end() ? std::string() : it->second;
}

std::string CVersionInfo::GetProductVersion(bool join) const {
    std::string version = Normalised(GetValue("\\ProductVersion"));
    const size_t first = version.find('.');
    if (first == std::string::npos)
        return version;
    size_t cut = version.find('.', first + 1);
    if (join && cut != std::string::npos) {
        version.erase(cut, 1);
        cut = version.find('.', cut);
    }
    if (cut != std::string::npos)
        version.erase(cut);
    return version;
}

std::string CVersionInfo::GetFileVersion() const {
    return Normalised(GetValue("\\FileVersion"));
}

namespace common {

std::string ProgramVersionText() { return QB_VERSION_TEXT; }

}  // namespace common
