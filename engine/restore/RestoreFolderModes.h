#pragma once
// The modes (and, for root, the owners) of the folders a restore writes into. The folders the
// extraction makes are made 0700 and stay so while files go into them; at the end each gets the
// mode its folder entry records (root gives it its owner first), the newest archive that has the
// entry deciding, and a folder made without an entry gets 0777 less the umask, as before folders
// had entries. A folder of a root that was there already is never left wider than its entry says:
// its mode loses the bits the entry does not give. Folders are reached again from '/' as the
// extraction reaches them (RootFolder: no link below the person's chosen folder), and a made folder
// that is no longer the one made is left alone.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/zip/ArchiveObject.h"

class CBkFileListFolder;

namespace engine {

class RestoreFolderModes {
public:
    // The person's chosen folder the roots lie below ("" none), as the extraction was given it.
    explicit RestoreFolderModes(std::string chosen = {}) : m_chosen(std::move(chosen)) {}

    // Reads from `archive` the folder entries (below `inArchive`, the root's folder in the archive
    // ending with "/") of the folders of `folder`'s files, restored below `rootPath` (ending with
    // "/"), that no newer archive gave. Archives are read newest first.
    void Learn(const platform::ArchiveObject& archive, const CBkFileListFolder& folder, const std::string& rootPath,
               const std::string& inArchive);
    // Folders the restore made (0700), to be given their modes at the end.
    void Made(std::vector<platform::ArchiveMadeFolder> made);
    // The same for folders made by their whole paths (a root folder and those above it).
    void MadeAt(const std::vector<std::string>& paths);
    // Gives every folder made and every folder learnt its mode, the deepest first. Never throws.
    void Apply();

private:
    struct Stored {
        uint32_t mode = 0;
        bool hasOwner = false;
        uint32_t uid = 0;
        uint32_t gid = 0;
    };
    struct Root {
        std::string path;  // ending with "/"
        // by the folder's path below the root ("" the root, else ending with "/"); empty until an
        // archive gives its entry
        std::map<std::string, std::optional<Stored>> folders;
    };

    std::string m_chosen;
    std::map<const CBkFileListFolder*, Root> m_roots;
    std::vector<platform::ArchiveMadeFolder> m_made;
};

}  // namespace engine
