#pragma once
// One root folder of a project with its folder entries. It answers, for any folder below the root,
// the settings that apply there (InheritFromParents): the backup run asks it for every folder it
// enters, the project editor to show them.
//
// Relative paths compare exactly, as Linux compares file names.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/RootNesting.h"

class CBkProject;
class CIniFile;

class CBkRootItem {
public:
    explicit CBkRootItem(CBkProject* owner);
    ~CBkRootItem();
    CBkRootItem(const CBkRootItem&) = delete;
    // Copies the path, the id, the default entry and every listed entry (as new entries of this
    // root); the owner stays.
    CBkRootItem& operator=(const CBkRootItem& other);

    CBkProject* GetOwner() const { return m_owner; }
    int32_t GetId() const { return ID; }

    // The full path of the root folder, ending with "/".
    const std::string& GetRootPath() const { return m_rootPath; }
    // Refuses (a failure whose text is a message for the user; nothing changed) a path that the
    // stored formats cannot hold: a ";" or a line break. The path is kept in one spelling (repeated
    // "/" and "." parts dropped).
    platform::Status SetRootPath(const std::string& path);

    // False, and nothing changed, when the section has no RootPath key. A FoldersCount that is no
    // number or disagrees with the entry sections (projects::ReadNumberedCount), or a damaged
    // file-type list of an entry (CBkFolderItem::Read), is told in `damage` (when given; the first
    // one found); the entries read are those there, up to the first one the file lacks.
    // A setting that could not be read (RootPath not a plain absolute path, ID no number) is kept in
    // `unread` (the first only; see SettingsReader).
    bool Read(const CIniFile& ini, const std::string& section, platform::Error* damage = nullptr,
              platform::Error* unread = nullptr);
    bool Write(CIniFile& ini, const std::string& section) const;

    // What the backup reads of this root, for projects::CheckRootFolder: the root with its own box,
    // and every entry that does not leave its folder out, with its own box (a root without its
    // sub-folders still reaches below itself through them). `path` puts the root at another folder
    // (a root about to move there); empty: where it is.
    projects::ProjectRoot GetReadFolders(const std::string& path = {}) const;

    CBkFolderItem& GetDefaultFolder() { return *m_defaultFolder; }
    const CBkFolderItem& GetDefaultFolder() const { return *m_defaultFolder; }

    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    CBkFolderItem* GetFolder(int index) const { return m_folders.at(static_cast<size_t>(index)).get(); }

    // Takes the entry over, sets its Level from its path and puts it at its place: the list stays
    // grouped by the first level of the paths and ordered by path within a group.
    void AddFolder(std::unique_ptr<CBkFolderItem> folder);
    // Takes the entry out of the list and gives it back to the caller; null when it is not listed.
    std::unique_ptr<CBkFolderItem> RemoveFolder(CBkFolderItem* folder);
    void RemoveAllFolders();

    // The empty path gives the default entry; otherwise the first listed entry with that path.
    CBkFolderItem* FindFolder(const std::string& relativePath);
    // The nearest listed ancestor whose stored Level matches its depth, else the default entry.
    CBkFolderItem* FindParentFolder(const std::string& relativePath);
    // Fills `out` with the effective settings of the folder: the entry listed for it, else its
    // nearest listed ancestor's; flags inherited through the use-project-settings bit from the
    // ancestors and then the project; the compression from the nearest entry that sets one, else
    // the project, else normal. True when the folder itself is listed (or is the root).
    bool InheritFromParents(const std::string& relativePath, CBkFolderItem& out);
    // The same from a given entry of the folder (one being edited, which the root may not list yet):
    // its masks and method, the flags and compression it leaves to its ancestors filled in.
    void InheritFrom(const CBkFolderItem& start, CBkFolderItem& out);

    int32_t ID = 0;  // unique within the project; 0 = none yet

private:
    CBkProject* m_owner;
    std::string m_rootPath;
    std::unique_ptr<CBkFolderItem> m_defaultFolder;
    std::vector<std::unique_ptr<CBkFolderItem>> m_folders;
};

namespace projects {

// A root id that no root of the list has: the current second, or the next free one.
int32_t NewRootId(const std::vector<std::unique_ptr<CBkRootItem>>& roots);

}  // namespace projects
