#pragma once
// Replaces several files of one folder as one change: after a crash at any point the folder holds
// either every old file or every new one, never a mix (a project's settings with the password of
// another save, say).
//
// The new versions are first written beside the old ones under staged names, then a journal naming
// them is written atomically: that is the moment the change happens. The staged files are then
// renamed over the old ones (or the old ones removed) and the journal goes. Recover, run before the
// files are read, finishes a change whose journal exists and discards staged files without one.
//
// Staged files and the journal are hidden files whose names start with "." + the update's name.
// One update of a folder at a time, and no Recover while one runs (the caller's lock).
//
// An update of a folder held open (HeldFolder) reaches it only through its descriptor: the staged
// files, the journal, the renames and removals all go to the folder held, whatever stands at its
// path meanwhile.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/HeldFolder.h"

namespace platform {

class FileSetUpdate {
public:
    // `name` names the journal (".name") and prefixes the staged files; a plain file name.
    FileSetUpdate(std::string folder, std::string name);
    // The same for the folder held open on `folder` (its path names the files in errors).
    FileSetUpdate(HeldFolder folder, std::string name);

    // Finishes or discards what a crash interrupted. Safe to call at any time outside an update.
    Status Recover() const;

    // The path to write the new version of `file` (a name in the folder) to; it replaces the file at
    // Commit. The caller writes it whole and durably (AtomicFile, CIniFile::Save).
    std::string Stage(const std::string& file);
    // Stages `file` with the content given, written whole, durably and with `mode` where the
    // update writes (AtomicFile's kKeepMode: a new file's mode).
    Status StageContent(const std::string& file, std::string_view content, FileMode mode);
    // The folder held, for files staged by the caller's own writer (CIniFile::SaveIn); none when
    // the update goes by the folder's path.
    const HeldFolder& Folder() const { return m_held; }
    // The file is removed at Commit (a missing file is fine).
    void StageRemoval(const std::string& file);

    // Makes the staged change. On failure before the journal is written nothing changes (the staged
    // files are removed); after it, the change completes at the next Recover.
    Status Commit();
    // Removes the staged files of an update that will not be committed.
    void Discard();

    // For tests: called after each step, so that a test can end the process there.
    enum class Step { Staged, Journaled, Applied };
    static std::function<void(Step)> StepHook;

private:
    struct Change {
        std::string file;
        bool remove = false;
    };

    std::string JournalName() const { return "." + m_name; }
    std::string StagedName(const std::string& file) const { return "." + m_name + "." + file; }
    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }
    Status Apply(const std::vector<Change>& changes) const;
    // What is done in the folder, through its descriptor when it is held, else by its path.
    Status WriteEntry(const std::string& name, std::string_view content, FileMode mode) const;
    Result<std::string> ReadEntry(const std::string& name) const;
    Status RenameEntry(const std::string& from, const std::string& to) const;
    Status RemoveEntry(const std::string& name) const;
    Status SyncEntries() const;
    void RemoveStagedWithoutJournal() const;

    std::string m_folder;
    HeldFolder m_held;
    std::string m_name;
    std::vector<Change> m_changes;
};

}  // namespace platform
