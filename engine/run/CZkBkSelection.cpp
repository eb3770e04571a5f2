#include "engine/run/CZkBkSelection.h"

#include "projects/catalogue/CBkFileEntry.h"

std::string_view CZkBkSelectedFile::RelativeFolder() const { return entry->Folder; }

std::string_view CZkBkSelectedFile::Name() const { return entry->FileName; }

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

std::string CZkBkSelectedFile::SourcePath() const { return JoinedWithEntry(root->base, "", *entry); }

std::string CZkBkSelectedFile::NameInArchive() const { return JoinedWithEntry(root->archiveFolder, "/", *entry); }
