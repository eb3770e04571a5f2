#include "projects/project/ProjectNames.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/core/FileSystem.h"

namespace projects {

namespace {

bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

platform::Status RefusedName(std::string_view name, std::string_view problem) {
    std::string text = "El nombre de proyecto \"";
    text += name;
    text += "\" ";
    text += problem;
    return platform::Error("", "", text);
}

// The letters outside ASCII whose capitals are ASCII letters alone, as Unicode's upper-casing
// gives them (the windows' upper-casing, which the reserved names were always tested with).
struct AsciiCapital {
    std::string_view letter;  // UTF-8
    std::string_view capital;
};
constexpr AsciiCapital kAsciiCapitals[] = {
    {"\xC3\x9F", "SS"},          // ß
    {"\xC4\xB1", "I"},           // dotless i
    {"\xC5\xBF", "S"},           // long s
    {"\xEF\xAC\x80", "FF"},      // the ligatures ff, fi, fl, ffi, ffl, long s t, st
    {"\xEF\xAC\x81", "FI"},  {"\xEF\xAC\x82", "FL"}, {"\xEF\xAC\x83", "FFI"},
    {"\xEF\xAC\x84", "FFL"}, {"\xEF\xAC\x85", "ST"}, {"\xEF\xAC\x86", "ST"},
};

// The name in capitals when its capitals are all ASCII; empty when they are not.
std::string AsciiCapitals(std::string_view name) {
    std::string upper;
    size_t i = 0;
    while (i < name.size()) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            ++i;
            continue;
        }
        const auto found = std::find_if(std::begin(kAsciiCapitals), std::end(kAsciiCapitals),
                                        [&](const AsciiCapital& letter) { return name.substr(i).starts_with(letter.letter); });
        if (found == std::end(kAsciiCapitals))
            return {};
        upper += found->capital;
        i += found->letter.size();
    }
    return upper;
}

enum class NameUse { Free, Reserved, Taken };

// "TEMP" or "DISKS" when the name is one of them in any case; empty otherwise.
std::string ReservedWord(std::string_view name) {
    std::string upper = AsciiCapitals(name);
    if (upper == "TEMP" || upper == "DISKS")
        return upper;
    return {};
}

// True when anything stands at the path, a link that leads nowhere included (the project manager
// lists one at a project's name as a damaged project).
bool AnythingAt(const std::string& path) {
    const platform::Result<platform::PathInfo> there = platform::QueryPath(path, platform::Links::NoFollow);
    return there || there.GetError().SystemCode() != ENOENT;
}

NameUse CheckNameUse(const std::string& projectsFolder, const std::string& name) {
    if (!ReservedWord(name).empty())
        return NameUse::Reserved;
    if (AnythingAt(ProjectFolder(projectsFolder, name)))
        return NameUse::Taken;
    return NameUse::Free;
}

}  // namespace

std::string ProjectFolder(const std::string& projectsFolder, const std::string& name) {
    return projectsFolder + "/" + name;
}

platform::Status CheckProjectFolderName(std::string_view name) {
    const char* problem = nullptr;
    if (name.empty())
        return platform::Error("", "", "El proyecto necesita un nombre");
    if (name.find('/') != std::string_view::npos)
        problem = "no debe contener \"/\"";
    else if (name.front() == '.')
        problem = "no debe empezar por \".\"";
    else if (name.find('#') != std::string_view::npos)
        problem = "no debe contener \"#\"";  // the logs use "#" to separate the fields of a project line
    else if (std::any_of(name.begin(), name.end(), IsControlByte))
        problem = "no debe contener caracteres de control";
    if (!problem)
        return {};
    return RefusedName(name, problem);
}

platform::Status CheckTypedProjectName(std::string_view name) {
    if (name.empty())
        return platform::Error("", "", "Nombre de Proyecto");
    if (name.find_first_of("/\\") != std::string_view::npos)
        return platform::Error("", "", "Project name can't contain next symbols : \\ /");
    if (platform::Status stored = CheckProjectFolderName(name); !stored)
        return stored;
    if (name.front() == ' ' || name.back() == ' ')
        return RefusedName(name, "no debe empezar ni terminar con un espacio");
    return {};
}

std::string ProposeProjectName(const std::string& projectsFolder) {
    for (int n = 1;; ++n) {
        std::string proposal = "New project " + std::to_string(n);
        if (!AnythingAt(ProjectFolder(projectsFolder, proposal)))
            return proposal;
    }
}

platform::Status CheckProjectNameFree(const std::string& projectsFolder, const std::string& name, NameTexts texts) {
    const bool spanish = texts == NameTexts::Spanish;
    switch (CheckNameUse(projectsFolder, name)) {
    case NameUse::Free:
        return {};
    case NameUse::Reserved: {
        const std::string word = ReservedWord(name);
        return platform::Error("", "",
                               spanish ? "El nombre    '" + word + "' está reservado. Elige otro      ."
                                       : "Project name '" + word + "' is reserved. Choose another name.");
    }
    case NameUse::Taken:
        return platform::Error("", "", spanish ? "El nombre ingresado ya existe" : "Project name is already exists");
    }
    return {};
}

}  // namespace projects
