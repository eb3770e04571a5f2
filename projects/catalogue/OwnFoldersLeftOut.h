#pragma once
// The program never backs up its own files: its home (archives of the backup folder, logs, status
// files, catalogues), its backup and temporary folders, the project's own target folder, and its
// snapshots, wherever they lie. A root that holds one of them has it left out of the walk, and the
// project editor shows the files there as left out, by the same test.

#include <string>
#include <string_view>
#include <vector>

class CBkProject;

namespace projects {

class OwnFoldersLeftOut {
public:
    // The program's own folders for a run of `project` whose archives go to the folder `target`: the
    // program's home, the backup and temporary folders of the project's configuration (the temporary
    // one is made when missing, as a run makes it), and the target.
    static std::vector<std::string> Of(const CBkProject& project, const std::string& target);
    // The folder a run of `project` puts its archives in, as far as it is known before the run: the
    // other folder, the project's folder in the backup folder, or the project's folder on the target
    // drive while that is mounted (empty while it is not).
    static std::string TargetFolder(const CBkProject& project);

    // The folders as given (missing ones are skipped); each is compared by its real path.
    explicit OwnFoldersLeftOut(const std::vector<std::string>& folders);

    // Those of them that lie below the root (its real path), as paths relative to it with a trailing
    // "/"; "" when the root is one of them.
    std::vector<std::string> Below(const std::string& root) const;

    // True for a folder (relative to its root, trailing "/") that is one of `below` or lies in one,
    // or is a snapshot folder or lies in one.
    static bool IsOwn(const std::string& relative, const std::vector<std::string>& below);

    // True when a run leaves out the folder at `relative` (trailing "/", "" for the root) below `root`.
    bool LeavesOut(const std::string& root, const std::string& relative) const { return IsOwn(relative, Below(root)); }

private:
    std::vector<std::string> m_real;  // with a trailing "/"
};

}  // namespace projects
