#pragma once
// The program never backs up its own files: its home (archives of the backup folder, logs, status
// files, catalogues), its backup and temporary folders, the project's own target folder, and its
// snapshots, wherever they lie. A root that holds one of them has it left out of the walk.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class OwnFolders {
public:
    // The folders as given (missing ones are skipped); each is compared by its real path.
    explicit OwnFolders(const std::vector<std::string>& folders);

    // Those of them that lie below the root (its real path), as paths relative to it with a trailing
    // "/"; "" when the root is one of them.
    std::vector<std::string> Below(const std::string& root) const;

    // True for a folder (relative to its root, trailing "/") that is one of `below` or lies in one,
    // or is a snapshot folder or lies in one.
    static bool IsOwn(const std::string& relative, const std::vector<std::string>& below);

private:
    std::vector<std::string> m_real;  // with a trailing "/"
};

}  // namespace engine
