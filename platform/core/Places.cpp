/*
 * Turns environment variables into absolute folder paths, with a fallback for each. The program's
 * home builds on the data home, which builds on the user's home, so a change to one variable
 * reaches all folders derived from it. Nothing is cached and no folder is created here. User
 * folders come from the text of user-dirs.dirs, read again at each call.
 */
#include "platform/core/Places.h"

#include "platform/core/FileUtil.h"
#include "platform/core/TextParts.h"

#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace platform {

namespace {

// Empty stands for unset: a relative value counts as unset too, so callers take their fallback.
// Trailing slashes go, but a lone "/" stays: "/data//" gives "/data".
std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    std::string path(value);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// One value of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string UserDirsValue(const std::string& content, const std::string& key) {
    std::istringstream in(content);
    std::string line;
    const std::string prefix = "XDG_" + key + "_DIR=";
    while (std::getline(in, line)) {
        // The key must start the line, so a line commented out with '#' does not match. The first
        // match decides, even when its value is refused below.
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With a home of /home/a, "$HOME/Documents" becomes /home/a/Documents; other variables are
        // not expanded, and such a value is refused as not absolute.
        if (value.compare(0, 5, "$HOME") == 0)
            value = HomeFolder() + value.substr(5);
        if (value.empty() || value[0] != '/')
            return {};
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        return value;
    }
    return {};
}

}  // namespace

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/tmp";
}

std::string TempFolder() {
    std::string temp = AbsoluteEnv("TMPDIR");
    return temp.empty() ? "/tmp" : temp;
}

std::string ProgramTempFolder() { return ProgramTempFolderOf(ProgramHome()); }

std::string ProgramTempFolderOf(const std::string& home) {
    // Not under $XDG_RUNTIME_DIR: a RAM disk of a few percent of memory, and the folder holds whole
    // archives (those burnt to disc).
    char hash[20];
    // Sixteen hex digits and the closing null take 17 of the 20 bytes.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(TextHash(home)));
    return TempFolder() + "/$QuentoBackup-" + std::to_string(geteuid()) + "-" + hash;
}

std::string DataHome() {
    std::string data = AbsoluteEnv("XDG_DATA_HOME");
    return data.empty() ? HomeFolder() + "/.local/share" : data;
}

std::string ConfigHome() {
    std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
    return config.empty() ? HomeFolder() + "/.config" : config;
}

std::string ProgramHome() {
    std::string home = AbsoluteEnv("QUENTOBACKUP_HOME");
    return home.empty() ? DataHome() + "/QuentoBackup" : home;
}

std::string XdgUserDir(const std::string& key, const std::string& fallbackName) {
    // A file that cannot be read, or has no usable value for the key, leads to the fallback name.
    if (const Result<std::string> content = ReadWholeFile(ConfigHome() + "/user-dirs.dirs")) {
        std::string value = UserDirsValue(*content, key);
        if (!value.empty())
            return value;
    }
    return HomeFolder() + "/" + fallbackName;
}

std::string AutostartFolder() {
    return ConfigHome() + "/autostart";
}

std::string ApplicationsFolder() {
    return DataHome() + "/applications";
}

}  // namespace platform
