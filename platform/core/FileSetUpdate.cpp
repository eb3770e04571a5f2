/*
 * Carries out a change to several files of one folder through staged copies and a journal. Staging
 * fills m_changes; Commit writes that list as the journal, applies it and removes the journal.
 * Recover reads a leftover journal back into the same kind of list and runs the same Apply, so an
 * interrupted commit and its repair share one path. The entry helpers at the end choose between
 * the held descriptor and the folder's path.
 */
#include "platform/core/FileSetUpdate.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>

#include "platform/core/DirectoryReader.h"
#include "platform/core/File.h"
#include "platform/core/FileUtil.h"

namespace platform {

std::function<void(FileSetUpdate::Step)> FileSetUpdate::StepHook;

namespace {

void Reached(FileSetUpdate::Step step) {
    if (FileSetUpdate::StepHook)
        FileSetUpdate::StepHook(step);
}

// The size test keeps a lone "/" as it is, while "a//" becomes "a".
std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

FileSetUpdate::FileSetUpdate(std::string folder, std::string name)
    : m_folder(WithoutTrailingSlash(std::move(folder))), m_name(std::move(name)) {}

// Members are initialised in the order they are declared, m_folder before m_held, so the path is
// read before the folder is moved from.
FileSetUpdate::FileSetUpdate(HeldFolder folder, std::string name)
    : m_folder(folder.Path()), m_held(std::move(folder)), m_name(std::move(name)) {}

// The change is listed before anything is written, so Discard also finds a half-written staged
// file. With the name "save", the file "a.ini" is staged as ".save.a.ini".
std::string FileSetUpdate::Stage(const std::string& file) {
    m_changes.push_back({file, false});
    return PathOf(StagedName(file));
}

// When the write fails the change stays listed, so the caller must call Discard and not Commit.
Status FileSetUpdate::StageContent(const std::string& file, std::string_view content, FileMode mode) {
    Stage(file);
    return WriteEntry(StagedName(file), content, mode);
}

void FileSetUpdate::StageRemoval(const std::string& file) { m_changes.push_back({file, true}); }

void FileSetUpdate::Discard() {
    for (const Change& change : m_changes)
        if (!change.remove)
            (void)RemoveEntry(StagedName(change.file));  // a staged file left behind goes at the next Recover
    m_changes.clear();
}

Status FileSetUpdate::Commit() {
    std::string journal;
    // One line for each change, in staging order, such as "replace a.ini" or "remove b.ini".
    // Recover parses this same form.
    for (const Change& change : m_changes)
        journal += (change.remove ? "remove " : "replace ") + change.file + "\n";
    Reached(Step::Staged);
    if (Status written = WriteEntry(JournalName(), journal, AtomicFile::kKeepMode); !written) {
        Discard();
        return written;
    }
    Reached(Step::Journaled);
    // The list is emptied once the journal stands: a later Discard must not delete staged files
    // that the journal still needs.
    const std::vector<Change> changes = std::move(m_changes);
    m_changes.clear();
    if (Status applied = Apply(changes); !applied)
        return applied;  // the journal stays: Recover completes the change
    Reached(Step::Applied);
    // The journal goes only after Apply has synced the renames and removals; until then it is what
    // lets Recover finish them.
    if (Status removed = RemoveEntry(JournalName()); !removed)
        return removed;
    (void)SyncEntries();
    return {};
}

// Each step may already have been done by an interrupted run: a staged file that is gone was
// renamed, a file to remove that is gone was removed.
Status FileSetUpdate::Apply(const std::vector<Change>& changes) const {
    for (const Change& change : changes) {
        Status done = change.remove ? RemoveEntry(change.file) : RenameEntry(StagedName(change.file), change.file);
        // Any other error ends the run with the journal in place, and the next run repeats the
        // list from its start.
        if (!done && done.GetError().SystemCode() != ENOENT)
            return done;
    }
    return SyncEntries();
}

Status FileSetUpdate::Recover() const {
    if (const Result<std::string> journal = ReadEntry(JournalName())) {
        std::vector<Change> changes;
        std::istringstream lines(*journal);
        for (std::string line; std::getline(lines, line);) {
            // Split at the first space, so a file name may contain spaces: "replace a b.ini" gives
            // "a b.ini".
            const size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            const std::string file = line.substr(space + 1);
            if (file.empty() || file.find('/') != std::string::npos)
                continue;  // only names in this folder are ever written
            // In "remove b.ini" the space is at 6, and the six characters before it match. Any
            // other word counts as a replacement.
            changes.push_back({file, line.compare(0, space, "remove") == 0});
        }
        if (Status applied = Apply(changes); !applied)
            return applied;
        if (Status removed = RemoveEntry(JournalName()); !removed)
            return removed;
    }
    // Comes after the journal's changes are applied, since before that the staged files are still
    // needed.
    RemoveStagedWithoutJournal();
    return {};
}

// Staged files without a journal belong to a change that never happened.
void FileSetUpdate::RemoveStagedWithoutJournal() const {
    // The closing dot keeps the journal out of the match: ".save." fits ".save.a.ini" but not
    // ".save".
    const std::string prefix = "." + m_name + ".";
    DirectoryReader reader;
    // Opening "." anew gives the listing a read position of its own, apart from the held
    // descriptor's.
    const bool opened =
        m_held.IsOpen()
            ? reader.Open(UniqueFd(::openat(m_held.Descriptor()->Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                          m_folder, DirectoryReader::Detail::KindOnly)
            : reader.Open(m_folder, DirectoryReader::Detail::KindOnly);
    if (!opened)
        return;  // no folder, nothing staged
    DirectoryItem item;
    // Real folders are passed over, but a link to a folder is removed like a file.
    while (reader.Next(item))
        if (item.name.compare(0, prefix.size(), prefix) == 0 && (item.kind != DirectoryItem::Kind::Directory || item.isLink))
            (void)RemoveEntry(item.name);  // tried again at the next Recover
}

Status FileSetUpdate::WriteEntry(const std::string& name, std::string_view content, FileMode mode) const {
    if (m_held.IsOpen())
        return WriteFileAtomicIn(m_held.Descriptor(), PathOf(name), content, mode);
    return WriteFileAtomic(PathOf(name), content, mode);
}

Result<std::string> FileSetUpdate::ReadEntry(const std::string& name) const {
    if (!m_held.IsOpen())
        return ReadWholeFile(PathOf(name));
    File file;
    std::string content;
    if (!file.OpenIn(m_held.Descriptor(), name, PathOf(name), File::Access::ReadOnly, File::Create::No, 0666,
                     File::Target::RegularFileOnly) ||
        !file.ReadAll(content))
        return file.GetError();
    return content;
}

Status FileSetUpdate::RenameEntry(const std::string& from, const std::string& to) const {
    if (m_held.IsOpen())
        return m_held.Rename(from, to, HeldFolder::Replace::Yes);
    return RenameFile(PathOf(from), PathOf(to));
}

Status FileSetUpdate::RemoveEntry(const std::string& name) const {
    if (m_held.IsOpen())
        return m_held.Remove(name);
    return RemoveFile(PathOf(name));
}

Status FileSetUpdate::SyncEntries() const {
    if (m_held.IsOpen())
        return m_held.Sync();
    if (!SyncFolder(m_folder))
        return Error::FromErrno("syncing", m_folder);
    return {};
}

}  // namespace platform
