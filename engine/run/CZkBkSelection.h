#pragma once
// What the stages of a backup run hand each other:
//   set-up    -> CZkBkArchiveKey     the archive's password and encryption
//   catalogue -> CBkProjectFileList  the project's catalogue, into which the collect merges
//   naming    -> CZkBkTargetPlan     the archive's names and the time they tell (CZkBkTargetWriter.h)
//   snapshots -> CZkBkRootSources    where each root is read from
//   collect   -> CZkBkSelection      every root as the collect's one walk left it, and the files
//                                    chosen for the archive, one value each
//   select    -> CZkBkArchiveContents  what of the selection the archive stores: every root with
//                                    its folder's name in the archive, the files, their size
//   store     <- CZkBkFileToStore    a file's add, made once, and what was made of it ahead
//                                    (CZkBkFileToStore.h)
//   write     -> CZkBkWritten        how the writing stage left the archive
//   place     -> CZkBkPlacement      what became of the archive
// The opened archive itself is CZkBkOpenedArchive.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/worker/CZkBackupThreadException.h"
#include "platform/zip/ArchiveModes.h"
#include "platform/zip/ZipPassword.h"

class CBkFileListFolder;
class CBkProjectFileList;
class CBkRootItem;
struct CBkFileEntry;

namespace projects {
enum class TimeMode : uint8_t;
}

// The archive's key: the project's password (wiped when the key goes; empty for a project without
// one) and the encryption the project asks for (none without a password).
struct CZkBkArchiveKey {
    platform::zip::ZipPassword password;
    platform::ArchiveEncryption encryption = platform::ArchiveEncryption::none;

    bool HasPassword() const { return !password.Empty(); }
};

// Where the run reads one root from: the root's own path, or the path it has inside a snapshot.
struct CZkBkRootSource {
    const CBkRootItem* root = nullptr;
    std::string base;  // ends with "/"
    bool snapshot = false;
};
// One per root of the project, in the project's order.
using CZkBkRootSources = std::vector<CZkBkRootSource>;

// A root of the project as the collect left it.
struct CZkBkSelectedRoot {
    CBkFileListFolder* folder = nullptr;  // its folder in the run's catalogue
    std::string base;                     // where its files are read under (CZkBkRootSource::base)
    // How the collect read its files' times: the store reads those of the files it stores alike.
    projects::TimeMode timeMode{};
    // The folders the collect listed, relative to the root ("" the root itself, else ending with
    // "/"): stored as folder entries, which are not files.
    std::vector<std::string> walked;
};

// One selected file: its catalogue entry and its root.
struct CZkBkSelectedFile {
    CBkFileEntry* entry = nullptr;
    const CZkBkSelectedRoot* root = nullptr;

    CBkFileListFolder& Folder() const { return *root->folder; }
};

// The files chosen for the archive: entries of the run's catalogue, which must not change while the
// selection is in use. Moved, never copied: the files point at their roots.
struct CZkBkSelection {
    CZkBkSelection() = default;
    CZkBkSelection(CZkBkSelection&&) = default;
    CZkBkSelection& operator=(CZkBkSelection&&) = default;
    CZkBkSelection(const CZkBkSelection&) = delete;
    CZkBkSelection& operator=(const CZkBkSelection&) = delete;

    // The run's catalogue, whose entries the files are.
    CBkProjectFileList* catalogue = nullptr;
    // Every root of the project, in the project's order; made whole before the first file points
    // at one of them.
    std::vector<CZkBkSelectedRoot> roots;
    // Every entry with archive number 0, root by root in the order of `roots`, each root's in its
    // catalogue folder's order. The writing stage chooses the files it stores among these
    // (CZkBkArchiveContents).
    std::vector<CZkBkSelectedFile> files;
    // Files that no longer exist were removed from the catalogue: a new catalogue is due even with
    // no file to store.
    bool catalogueChanged = false;

    // Nothing to store and no catalogue change: no archive is made (the no-new-files ending).
    bool NothingNew() const { return !catalogueChanged && files.empty(); }
};

// A root of the selection as the archive stores it: the collect's root, and its folder's name in
// this archive.
struct CZkBkArchiveRoot {
    const CZkBkSelectedRoot* collected = nullptr;
    std::string folderName;
};

// One file the archive stores: its catalogue entry, its root, and the names made from them.
struct CZkBkArchiveFile {
    CBkFileEntry* entry = nullptr;
    const CZkBkArchiveRoot* root = nullptr;

    CBkFileListFolder& Folder() const { return *root->collected->folder; }
    const CZkBkSelectedRoot& Collected() const { return *root->collected; }
    // Below the root: the folder ("" or ending with "/") and the name.
    std::string_view RelativeFolder() const;
    std::string_view Name() const;
    // Where it is read: the base of its root, its folder and its name.
    std::string SourcePath() const;
    // Its name in the archive: its root's folder name, its folder and its name.
    std::string NameInArchive() const;
};

// What the archive stores of a selection, as the writing stage chose it (a file larger than an
// archive may be is left out). Points into the selection, which must outlive it; moved, never
// copied: the files point at their roots.
struct CZkBkArchiveContents {
    CZkBkArchiveContents() = default;
    CZkBkArchiveContents(CZkBkArchiveContents&&) = default;
    CZkBkArchiveContents& operator=(CZkBkArchiveContents&&) = default;
    CZkBkArchiveContents(const CZkBkArchiveContents&) = delete;
    CZkBkArchiveContents& operator=(const CZkBkArchiveContents&) = delete;

    // Every root of the selection, in its order; made whole before the first file points at one.
    std::vector<CZkBkArchiveRoot> roots;
    // The files to store, root by root in the selection's order.
    std::vector<CZkBkArchiveFile> files;
    // The size the archive's limit is checked on: every entry with archive number 0 that was not
    // left out (the files to store, and the entries of deleted files the catalogue still lists).
    uint64_t totalSize = 0;
};

// How the writing stage left the archive for the closing stage.
struct CZkBkWritten {
    // Nothing was selected after all and the catalogue did not change: the archive is dropped.
    bool empty = false;
    // The run exception the writing stage met once it had begun to fill the archive, thrown once the
    // archive is closed.
    std::optional<CZkBackupThreadException> failure;
};

// What became of the archive at the end of the closing stage. Every other ending is the run's
// exception.
enum class CZkBkPlacement {
    Dropped,  // nothing new after all: no archive made, the catalogue kept
    Placed,   // on its target, the new catalogue the project's
};
