/*
 * Makes the two full paths of a file to store, where it is read and what it is called in the
 * archive, by joining its catalogue entry's folder and name to one of its root's two prefixes.
 */
#include "engine/run/CZkBkSelection.h"

#include "projects/catalogue/CBkFileEntry.h"

std::string_view CZkBkArchiveFile::RelativeFolder() const { return entry->Folder; }

std::string_view CZkBkArchiveFile::Name() const { return entry->FileName; }

namespace {

// `head` followed by the file's folder and name, in one allocation.
std::string JoinedWithEntry(std::string_view head, std::string_view separator, const CBkFileEntry& entry) {
    const std::string_view folder = entry.Folder;
    const std::string_view name = entry.FileName;
    std::string path;
    path.reserve(head.size() + separator.size() + folder.size() + name.size());
    path.append(head).append(separator).append(folder).append(name);
    return path;
}

}  // namespace

// The base already ends with "/", so no separator is added.
std::string CZkBkArchiveFile::SourcePath() const { return JoinedWithEntry(root->collected->base, "", *entry); }

// A folder name "Docs", folder "a/" and name "b.txt" give "Docs/a/b.txt".
std::string CZkBkArchiveFile::NameInArchive() const { return JoinedWithEntry(root->folderName, "/", *entry); }
