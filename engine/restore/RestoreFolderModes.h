#pragma once
// The modes (and, for root, the owners) of the folders a restore writes into. A folder the restore
// makes is its owner's from the start: it has its name only once given the owner its folder entry
// records (root's restore) and the entry's mode plus the owner's rwx, never wider for group and
// others (platform::FolderMaker); at the end it gets exactly the entry's mode (which differs only
// where the entry gives the owner less than rwx, such as 0555). The newest archive that has a
// folder's entry decides; a folder without an entry is made 0777 less the umask (plus the owner's
// rwx), as before folders had entries. A restore killed at any point so leaves every folder it made
// its owner's, with its stored mode for group and others. A folder of a root that was there already
// is never left wider than its entry says: its mode loses the bits the entry does not give. Folders
// are reached again from '/' as the extraction reaches them (RootFolder: no link below the person's
// chosen folder), and a made folder that is no longer the one made is left alone, as is whatever
// stands at and below a folder refused as it was made (another user's put in its place).
//
// Where the system refuses to give an owner (a file system that refuses chown), each folder still
// gets its mode, and OwnersRefused tells the first refusal, for the restore's end to say once.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/zip/ArchiveObject.h"

class CBkFileListFolder;

namespace engine {

class RestoreFolderModes {
public:
    // The person's chosen folder the roots lie below ("" none), as the extraction was given it.
    explicit RestoreFolderModes(std::string chosen = {}) : m_chosen(std::move(chosen)) {}

    // Reads from `archive` the folder entries (below `inArchive`, the root's folder in the archive
    // ending with "/") of the folders of `folder`'s files, restored below `rootPath` (ending with
    // "/"), that no newer archive gave. Archives are read newest first. From the newest
    // (`newest`), also every other folder entry below `inArchive`: folders that were backed up
    // without files, which EmptyFolders gives to be made.
    void Learn(const platform::ArchiveObject& archive, const CBkFileListFolder& folder, const std::string& rootPath,
               const std::string& inArchive, bool newest);
    // The entries of the newest archive of `folder`'s folders that hold no file of the catalogue:
    // the index of each and its path below the root (ending with "/"), outermost first.
    std::vector<platform::ArchiveExtractItem> EmptyFolders(const CBkFileListFolder& folder) const;
    // How the folder at the whole path `path` is made (the extraction's folder maker). Call from
    // the thread that calls Learn, between its calls.
    platform::FolderMaking Making(const std::string& path);
    // Folders the restore made (given Making before their names: the extraction's, and the root
    // folders and those above them), to be given their exact modes at the end.
    void Made(std::vector<platform::ArchiveMadeFolder> made);
    // Gives every folder made and every folder learnt its mode, the deepest first. Never throws.
    void Apply();
    // The first owner the system refused to give a folder (not set: none was refused).
    const platform::Error& OwnersRefused() const { return m_ownersRefused; }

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
        // of the newest archive: folders that hold no file, by their path below the root
        std::map<std::string, uint64_t> empty;
    };

    const Stored* StoredAt(const std::string& path) const;
    // The mode a folder without an entry gets: 0777 less the umask.
    platform::FileMode PlainMode();
    void NoteRefusal(const platform::Error& error);

    std::string m_chosen;
    std::map<const CBkFileListFolder*, Root> m_roots;
    std::map<std::string, Stored> m_stored;  // every entry learnt, by whole path without its last '/'
    std::vector<platform::ArchiveMadeFolder> m_made;
    std::optional<platform::FileMode> m_plain;
    platform::Error m_ownersRefused;
};

}  // namespace engine
