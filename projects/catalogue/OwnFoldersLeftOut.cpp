/*
 * Works out which paths below a backup root are the program's own folders or snapshots. The
 * constructor resolves the folders to real paths, Below cuts them down to paths relative to a
 * root, and IsOwn tests a relative path against that list.
 */
#include "projects/catalogue/OwnFoldersLeftOut.h"

#include <algorithm>

#include "common/PathText.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"
#include "platform/vss/Snapshots.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"

namespace projects {

namespace {

// The closing slash makes a prefix test match whole names: "/a/bc/" does not start with "/a/b/".
std::string WithSlash(std::string path) {
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

}  // namespace

std::vector<std::string> OwnFoldersLeftOut::Of(const CBkProject& project, const std::string& target) {
    CZkBkConfig& config = project.GetConfig();
    return {platform::ProgramHome(), config.BackupFolder, config.GetTempFolder(), target};
}

std::string OwnFoldersLeftOut::TargetFolder(const CBkProject& project) {
    const std::string folder = project.GetTargetPath();
    // A drive takes the archives into a folder of the project's name, as the run names them.
    if (project.Target.iTargetType == TargetType::RemovableDrive && !folder.empty())
        return common::AddBackslash(folder) + project.GetName() + "/";
    // An empty path is returned as it is for either kind of target, and the constructor skips it.
    return folder;
}

OwnFoldersLeftOut::OwnFoldersLeftOut(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        // Real paths let two spellings of one folder, through a link for instance, count once. A
        // folder that cannot be resolved is skipped.
        const platform::Result<std::string> real = platform::RealPath(folder);
        if (real && std::find(m_real.begin(), m_real.end(), WithSlash(*real)) == m_real.end())
            m_real.push_back(WithSlash(*real));
    }
}

std::vector<std::string> OwnFoldersLeftOut::Below(const std::string& root) const {
    std::vector<std::string> below;
    const platform::Result<std::string> real = platform::RealPath(root);
    if (!real)
        return below;
    const std::string base = WithSlash(*real);
    for (const std::string& own : m_real) {
        // Below "/home/", "/home/backup/" becomes "backup/". A root that is itself an own folder
        // gives an empty string, which every path starts with, so IsOwn then holds throughout.
        if (own.starts_with(base))
            below.push_back(own.substr(base.size()));
    }
    return below;
}

bool OwnFoldersLeftOut::IsOwn(const std::string& relative, const std::vector<std::string>& below) {
    // The entries end with a slash, so a folder must be passed as "backup/" to match itself.
    if (std::any_of(below.begin(), below.end(), [&](const std::string& own) { return relative.starts_with(own); }))
        return true;
    size_t start = 0;
    while (start < relative.size()) {
        const size_t slash = relative.find('/', start);
        // For the last part `slash` is npos, and the huge count makes substr stop at the end.
        const std::string_view part = std::string_view(relative).substr(start, slash - start);
        if (platform::vss::IsSnapshotName(part))
            return true;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return false;
}

}  // namespace projects
