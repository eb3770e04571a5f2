#include "platform/core/FileSetUpdate.h"

#include <cerrno>
#include <sstream>

#include "platform/core/DirectoryReader.h"
#include "platform/core/FileUtil.h"

namespace platform {

std::function<void(FileSetUpdate::Step)> FileSetUpdate::StepHook;

namespace {

void Reached(FileSetUpdate::Step step) {
    if (FileSetUpdate::StepHook)
        FileSetUpdate::StepHook(step);
}

}  // namespace

FileSetUpdate::FileSetUpdate(std::string folder, std::string name)
    : m_folder(std::move(folder)), m_name(std::move(name)) {
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

std::string FileSetUpdate::JournalPath() const { return m_folder + "/." + m_name; }

std::string FileSetUpdate::StagedPath(const std::string& file) const { return m_folder + "/." + m_name + "." + file; }

std::string FileSetUpdate::Stage(const std::string& file) {
    m_changes.push_back({file, false});
    return StagedPath(file);
}

void FileSetUpdate::StageRemoval(const std::string& file) { m_changes.push_back({file, true}); }

void FileSetUpdate::Discard() {
    for (const Change& change : m_changes)
        if (!change.remove)
            (void)RemoveFile(StagedPath(change.file));  // a staged file left behind goes at the next Recover
    m_changes.clear();
}

Status FileSetUpdate::Commit() {
    std::string journal;
    for (const Change& change : m_changes)
        journal += (change.remove ? "remove " : "replace ") + change.file + "\n";
    Reached(Step::Staged);
    if (Status written = WriteFileAtomic(JournalPath(), journal); !written) {
        Discard();
        return written;
    }
    Reached(Step::Journaled);
    const std::vector<Change> changes = std::move(m_changes);
    m_changes.clear();
    if (Status applied = Apply(changes); !applied)
        return applied;  // the journal stays: Recover completes the change
    Reached(Step::Applied);
    if (Status removed = RemoveFile(JournalPath()); !removed)
        return removed;
    SyncFolder(m_folder);
    return {};
}

// Each step may already have been done by an interrupted run: a staged file that is gone was
// renamed, a file to remove that is gone was removed.
Status FileSetUpdate::Apply(const std::vector<Change>& changes) const {
    for (const Change& change : changes) {
        const std::string target = m_folder + "/" + change.file;
        Status done = change.remove ? RemoveFile(target) : RenameFile(StagedPath(change.file), target);
        if (!done && done.GetError().SystemCode() != ENOENT)
            return done;
    }
    if (!SyncFolder(m_folder))
        return Error::FromErrno("syncing", m_folder);
    return {};
}

Status FileSetUpdate::Recover() const {
    if (const Result<std::string> journal = ReadWholeFile(JournalPath())) {
        std::vector<Change> changes;
        std::istringstream lines(*journal);
        for (std::string line; std::getline(lines, line);) {
            const size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            const std::string file = line.substr(space + 1);
            if (file.empty() || file.find('/') != std::string::npos)
                continue;  // only names in this folder are ever written
            changes.push_back({file, line.compare(0, space, "remove") == 0});
        }
        if (Status applied = Apply(changes); !applied)
            return applied;
        if (Status removed = RemoveFile(JournalPath()); !removed)
            return removed;
    }
    // Staged files without a journal belong to a change that never happened.
    const std::string prefix = "." + m_name + ".";
    DirectoryReader reader;
    if (!reader.Open(m_folder, DirectoryReader::Detail::KindOnly))
        return {};  // no folder, nothing staged
    DirectoryItem item;
    while (reader.Next(item))
        if (item.name.compare(0, prefix.size(), prefix) == 0 && (item.kind != DirectoryItem::Kind::Directory || item.isLink))
            (void)RemoveFile(m_folder + "/" + item.name);  // tried again at the next Recover
    return {};
}

}  // namespace platform
