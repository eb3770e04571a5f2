#pragma once
// The marks of restores under way: a small file in the program's folder for each, on the disk
// before the restore writes its first file and removed once everything it wrote is on the disk too.
//
// A restore gives each new file its stored time as it writes it and flushes them all once, at its
// end. A power cut in between can leave a file whose size and time are the archive's but whose data
// never reached the disk, and a restore of changed files only would take it for whole. A mark left
// by a restore that is gone (a power cut, a crash, a kill) says which root folders hold files that
// cannot be trusted by their size and time: the next restore of any of them writes their files
// again, and removes the mark once that is on the disk.
//
// A mark is named after its process (platform::ProcessOwnerTag), so a mark of a restore still
// running, in this process or another, is never taken for one left behind.

#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace engine {

// "<program home>/Restoring".
std::string RestoreMarkFolder();

// The marks that restores which are gone left behind.
class LeftRestoreMarks {
public:
    // Read from RestoreMarkFolder(). A mark is flushed before it gets its name, so one that cannot
    // be read is not one of these and is passed over.
    static LeftRestoreMarks Find();

    // Whether files below the root folder may have been left torn: a mark names it, a folder
    // inside it or one it lies in.
    bool Covers(const std::string& root) const;
    // The marks whose every root folder is one of `roots` (written again whole and flushed) are
    // removed.
    void RemoveHealed(const std::vector<std::string>& roots);

private:
    struct Mark {
        std::string path;
        std::vector<std::string> roots;
    };
    std::vector<Mark> m_marks;
};

// This restore's own mark.
class RestoreMark {
public:
    RestoreMark() = default;
    RestoreMark(const RestoreMark&) = delete;
    RestoreMark& operator=(const RestoreMark&) = delete;

    // Writes the mark naming the root folders and puts it on the disk; the error says why not.
    platform::Status Begin(const std::vector<std::string>& roots);
    // What the restore wrote is on the disk: the mark goes. A mark never ended stays for the next
    // restore to find once this process is gone.
    void End();

private:
    std::string m_path;
};

}  // namespace engine
