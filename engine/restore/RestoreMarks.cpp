/*
 * Keeps proof on the disk that a restore is unfinished. Begin writes a file holding the root
 * folders and End deletes it, so one whose process is gone tells of a restore that never got to
 * its end. A later restore collects those with Find, asks Covers which roots to write again whole,
 * and hands the rewritten ones to RemoveHealed. Begin must have succeeded before the first file is
 * written; End and RemoveHealed belong after the flush, or a power cut could leave torn files with
 * nothing to tell of them.
 */
#include "engine/restore/RestoreMarks.h"

#include <algorithm>
#include <atomic>

#include "common/PathText.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Mounts.h"
#include "platform/core/Places.h"
#include "platform/core/TempFiles.h"

namespace engine {

namespace {

// A mark names a restore's process and the restore's number in it: "<owner tag>.<n>".
std::string OwnerOf(const std::string& markName) {
    // The last dot is the one that counts, so an owner tag may hold dots itself: "a.b.3" gives
    // "a.b".
    const size_t dot = markName.rfind('.');
    return dot == std::string::npos ? std::string() : markName.substr(0, dot);
}

// Root folders are held apart by a NUL, which no path holds.
std::string Joined(const std::vector<std::string>& roots) {
    std::string text;
    for (const std::string& root : roots)
        text.append(root).push_back('\0');
    return text;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> roots;
    size_t start = 0;
    // A root counts only once its NUL is found: "/a/", NUL, "/b/", NUL gives two roots, and text
    // after the last NUL is dropped.
    for (size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
        roots.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return roots;
}

// Whether one folder lies in the other (or they are one); root folders end with '/'.
bool Overlap(const std::string& a, const std::string& b) {
    const std::string one = common::RemoveBackslash(a);
    const std::string other = common::RemoveBackslash(b);
    return platform::IsPathInside(one, other) || platform::IsPathInside(other, one);
}

}  // namespace

std::string RestoreMarkFolder() { return platform::ProgramHome() + "/Restoring"; }

LeftRestoreMarks LeftRestoreMarks::Find() {
    LeftRestoreMarks left;
    const std::string folder = RestoreMarkFolder();
    platform::DirectoryReader reader;
    // No folder to open means no marks: the result is empty and no root is covered.
    if (!reader.Open(folder, platform::DirectoryReader::Detail::KindOnly))
        return left;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        if (item.kind != platform::DirectoryItem::Kind::File || item.isLink ||
            !platform::IsProcessOwnerGone(OwnerOf(item.name), true))
            continue;
        const std::string path = folder + "/" + item.name;
        const platform::Result<std::string> text = platform::ReadWholeFile(path);
        if (text)
            left.m_marks.push_back({path, Split(*text)});
    }
    return left;
}

bool LeftRestoreMarks::Covers(const std::string& root) const {
    for (const Mark& mark : m_marks) {
        for (const std::string& marked : mark.roots) {
            if (Overlap(root, marked))
                return true;
        }
    }
    return false;
}

void LeftRestoreMarks::RemoveHealed(const std::vector<std::string>& roots) {
    std::erase_if(m_marks, [&](const Mark& mark) {
        for (const std::string& marked : mark.roots) {
            // Compared as exact text, unlike Covers: a mark naming /a/ and /b/ stays when only /a/
            // was written again. A mark without roots never fails here and is removed.
            if (std::find(roots.begin(), roots.end(), marked) == roots.end())
                return false;
        }
        (void)platform::RemoveFile(mark.path);  // one left there only costs a later restore time
        return true;
    });
}

platform::Status RestoreMark::Begin(const std::vector<std::string>& roots) {
    static std::atomic<unsigned> restores{0};
    const std::string folder = RestoreMarkFolder();
    // Asked before the folder is made, as afterwards nothing tells whether it is new. A new one
    // needs its parent flushed, else a power cut could lose the folder and the mark in it.
    const bool made = !platform::PathExists(folder);
    if (platform::Status status = platform::MakePrivateFolder(folder); !status)
        return status;
    if (made && !platform::SyncFolder(platform::ProgramHome()))
        return platform::Error("writing", folder, "the folder could not be written to the disk");
    const std::string path = folder + "/" + platform::ProcessOwnerTag() + "." + std::to_string(++restores);
    if (platform::Status status = platform::WriteFileAtomic(path, Joined(roots)); !status)
        return status;
    // Set only once the mark is written, so End after a failed Begin removes nothing.
    m_path = path;
    return {};
}

void RestoreMark::End() {
    if (m_path.empty())
        return;
    (void)platform::RemoveFile(m_path);  // one left there only costs a later restore time
    m_path.clear();
}

}  // namespace engine
