#include "projects/stored/TypedValues.h"

#include <algorithm>
#include <cerrno>

#include "platform/core/FileSystem.h"
#include "projects/stored/StoredFields.h"

namespace projects {

namespace {

// A refused value: the text alone, which the windows show as it is.
platform::Status RefusedValue(std::string_view what, std::string_view problem) {
    return platform::Error("", "", std::string(what) + " " + std::string(problem));
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The longest name of one folder that the usual file systems take, in bytes.
constexpr size_t kLongestName = 255;

// The path with one "/" at the end, so that a prefix test speaks of whole folder names.
std::string WithSlash(std::string_view path) {
    std::string folder(path);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// "." or ".." among the names of the path.
bool HasDotParts(std::string_view path) {
    size_t from = 0;
    while (from <= path.size()) {
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string_view part = path.substr(from, end - from);
        if (part == "." || part == "..")
            return true;
        from = end + 1;
    }
    return false;
}

// The first name of the path longer than a file system takes; empty when none is.
std::string_view OverlongName(std::string_view path) {
    size_t from = 0;
    while (from <= path.size()) {
        const size_t end = std::min(path.find('/', from), path.size());
        if (end - from > kLongestName)
            return path.substr(from, end - from);
        from = end + 1;
    }
    return {};
}

// A full path as a folder setting needs it: refused when relative (also "~"), with "." or ".."
// parts, or with a control character.
platform::Status CheckFullPath(std::string_view path, std::string_view what) {
    if (platform::Status text = CheckTypedText(path, what); !text)
        return text;
    if (path.empty())
        return RefusedValue(what, "is empty: choose a folder");
    if (path.front() != '/')
        return RefusedValue(std::string(what) + " " + Quoted(path),
                            "is not a full path: it must start with \"/\" (\"~\" and relative paths are not read)");
    if (HasDotParts(path))
        return RefusedValue(std::string(what) + " " + Quoted(path), "must not contain \".\" or \"..\" folders");
    return {};
}

}  // namespace

platform::Status CheckTypedText(std::string_view text, std::string_view what) {
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return RefusedValue(what, "must not contain a line break");
    if (std::any_of(text.begin(), text.end(), IsControl))
        return RefusedValue(what, "must not contain control characters (a tab or the like)");
    return {};
}

platform::Status CheckFileTypeText(std::string_view text, std::string_view what) {
    if (text.find(kFieldSeparator) != std::string_view::npos)
        return RefusedValue(std::string(what) + " " + Quoted(text), "must not contain \";\"");
    return CheckTypedText(text, what);
}

platform::Status CheckProjectFolderName(std::string_view name) {
    const char* problem = nullptr;
    if (name.empty())
        return platform::Error("", "", "A project needs a name");
    if (name.find('/') != std::string_view::npos)
        problem = "must not contain \"/\"";
    else if (name.front() == '.')
        problem = "must not start with \".\"";
    else if (name.find('#') != std::string_view::npos)
        problem = "must not contain \"#\"";  // the logs use "#" to separate the fields of a project line
    else if (std::any_of(name.begin(), name.end(), IsControl))
        problem = "must not contain control characters";
    if (!problem)
        return {};
    return RefusedValue("The project name " + Quoted(name), problem);
}

platform::Status CheckTypedProjectName(std::string_view name) {
    if (platform::Status stored = CheckProjectFolderName(name); !stored)
        return stored;
    if (name.front() == ' ' || name.back() == ' ')
        return RefusedValue("The project name " + Quoted(name), "must not start or end with a blank");
    return {};
}

platform::Status CheckRootFolder(const RootFolder& root, const std::vector<RootFolder>& otherRoots) {
    if (platform::Status full = CheckFullPath(root.path, "The root folder"); !full)
        return full;
    if (platform::Status field = CheckFileTypeText(root.path, "The root folder"); !field)
        return field;
    const std::string folder = WithSlash(root.path);
    for (const RootFolder& other : otherRoots) {
        const std::string listed = WithSlash(other.path);
        if (listed == folder)
            return RefusedValue("The root folder " + Quoted(folder), "is already a root folder of the project");
        if (other.subFolders && folder.starts_with(listed))
            return RefusedValue("The root folder " + Quoted(folder),
                                "lies inside the root folder " + Quoted(listed) + ": its files would be stored twice");
        if (root.subFolders && listed.starts_with(folder))
            return RefusedValue("The root folder " + Quoted(folder),
                                "holds the root folder " + Quoted(listed) + ": its files would be stored twice");
    }
    return {};
}

platform::Status WarnRootFolderUnreadable(std::string_view path) {
    const std::string folder(path);
    if (!platform::IsFolder(folder))
        return RefusedValue("The root folder " + Quoted(folder), "does not exist now: a backup finds nothing in it");
    if (!platform::CanListFolder(folder))
        return RefusedValue("The root folder " + Quoted(folder), "cannot be read now: a backup fails on it");
    return {};
}

platform::Status CheckFullPathSetting(std::string_view path, std::string_view what) {
    if (platform::Status full = CheckFullPath(path, what); !full)
        return full;
    if (const std::string_view name = OverlongName(path); !name.empty())
        return RefusedValue(std::string(what) + " " + Quoted(path),
                            "has a folder name longer than " + std::to_string(kLongestName) + " bytes");
    return {};
}

platform::Status CheckWritableFolderSetting(std::string_view path, std::string_view what) {
    if (platform::Status full = CheckFullPathSetting(path, what); !full)
        return full;
    // The nearest folder that exists: the setting itself, or the one its missing folders go in.
    std::string existing = WithSlash(path);
    while (existing.size() > 1 && !platform::PathExists(existing.substr(0, existing.size() - 1))) {
        existing.pop_back();
        existing.erase(existing.find_last_of('/') + 1);
    }
    const std::string name = Quoted(WithSlash(path));
    if (!platform::IsFolder(existing))
        return RefusedValue(std::string(what) + " " + name, "cannot be made: " + Quoted(existing) + " is not a folder");
    // A folder made and removed again is the one test that holds for every user and file system
    // (the super user, a read-only mount, /proc).
    platform::Result<std::string> probe = platform::MakeUniqueFolder(existing, ".quentobackup-check-");
    if (!probe) {
        const std::string reason = probe.GetError().Reason();
        return RefusedValue(std::string(what) + " " + name,
                            (existing == WithSlash(path) ? "cannot be written: " : "cannot be made in " +
                                                                                      Quoted(existing) + ": ") +
                                reason);
    }
    (void)platform::RemoveFolder(*probe);
    return {};
}

platform::Status CheckExistingFolderSetting(std::string_view path, std::string_view what) {
    if (platform::Status full = CheckFullPathSetting(path, what); !full)
        return full;
    if (!platform::IsFolder(std::string(path)))
        return RefusedValue(std::string(what) + " " + Quoted(path), "does not exist");
    return CheckWritableFolderSetting(path, what);
}

platform::Status CheckYearlyDay(int month, int day) {
    static constexpr int kDaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};
    if (month < 1 || month > 12)
        return platform::Error("", "", "The month " + std::to_string(month) + " does not exist");
    if (day < 1 || day > kDaysIn[month - 1])
        return platform::Error("", "", "The date " + std::to_string(day) + " " + kMonths[month - 1] +
                                           " does not exist: a yearly run on it would never come");
    return {};
}

platform::Status CheckOneTimeRun(platform::Time when, platform::Time now) {
    if (!when.IsValid())
        return platform::Error("", "", "The date and time of the run are not a valid time");
    if (when <= now)
        return platform::Error("", "", "The run at " + when.Format("%d/%m/%Y %H:%M") +
                                           " is in the past: choose a time still to come");
    return {};
}

platform::Status CheckMailAddress(std::string_view address, std::string_view what) {
    if (address.empty())
        return RefusedValue(what, "is empty: type a mail address");
    const std::string named = std::string(what) + " " + Quoted(address);
    if (address.find_first_of(" ,;<>\"") != std::string_view::npos ||
        std::any_of(address.begin(), address.end(), IsControl))
        return RefusedValue(named, "is not one mail address (no blanks, \",\", \";\", \"<\", \">\")");
    const size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string_view::npos)
        return RefusedValue(named, "is not a mail address (name@domain)");
    const std::string_view domain = address.substr(at + 1);
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return RefusedValue(named, "is not a mail address (name@domain)");
    return {};
}

}  // namespace projects
