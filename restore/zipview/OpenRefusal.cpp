/*
 * Judges from a file's kind, first bytes and MIME type whether the desktop would start it, and
 * readies other files to be opened. MakeOpenable is meant for a file that got false from
 * WouldRunWhenOpened; AsTextFile changes the mode itself before it touches the name. Nothing is
 * kept between calls.
 */
#include "restore/zipview/OpenRefusal.h"

#include <QMimeDatabase>
#include <QMimeType>

#include "platform/core/FileReader.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"

namespace restore {
namespace {

// Types that start something when the desktop opens them (their parents are tried too).
const char* const kRunnableTypes[] = {
    "application/x-executable",       "application/x-pie-executable",   "application/x-sharedlib",
    "application/x-shellscript",      "application/x-desktop",          "application/x-ms-dos-executable",
    "application/x-msdownload",       "application/x-msi",              "application/vnd.microsoft.portable-executable",
    "application/x-bat",              "application/x-ms-shortcut",      "application/x-java-archive",
    "application/x-java-jnlp-file",   "application/x-appimage",         "application/x-perl",
    "application/x-ruby",             "application/x-php",              "application/javascript",
    "text/javascript",                "text/x-python",                  "text/x-python3",
    "application/x-python-code",      "text/x-perl",                    "text/x-tcl",
    "application/x-csh",              "text/x-lua",                     "application/x-awk",
    "application/x-flatpak-ref",      "application/vnd.flatpak.ref",    "application/x-sh",
};

// inherits() also holds for the type itself, so one entry covers that type and those derived from
// it.
bool IsRunnableType(const QMimeType& type) {
    for (const char* runnable : kRunnableTypes)
        if (type.inherits(QString::fromLatin1(runnable))) return true;
    return false;
}

// Four bytes hold the longest mark looked for, ELF's. The string has just the bytes read, so an
// empty file gives an empty one, which matches no mark.
std::string Head(const std::string& path) {
    platform::FileReader reader;
    if (!reader.Open(path)) return {};
    char buffer[4] = {};
    const long got = reader.Read(buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

}  // namespace

bool WouldRunWhenOpened(const std::string& path) {
    const platform::Result<platform::PathInfo> info = platform::QueryPath(path, platform::Links::NoFollow);
    // Links are not followed, so a symbolic link is refused here like a folder or a path that
    // cannot be queried.
    if (!info || info->kind != platform::PathInfo::Kind::File) return true;
    // The execute bit says nothing of what a file is: archives made on FAT disks give it to every
    // file. What the file is comes from its name and its content.
    const std::string head = Head(path);
    // rfind at position 0 tests only the start. The ELF literal is split because E is a hex digit
    // and would be taken into the \x7f escape.
    if (head.rfind("#!", 0) == 0 || head == "\x7f" "ELF" || head.rfind("MZ", 0) == 0) return true;
    const QMimeDatabase types;
    const QString file = QString::fromStdString(path);
    // Either answer is enough: run.sh without a "#!" line is still refused for its extension.
    return IsRunnableType(types.mimeTypeForFile(file, QMimeDatabase::MatchExtension)) ||
           IsRunnableType(types.mimeTypeForFile(file, QMimeDatabase::MatchContent));
}

bool MakeOpenable(const std::string& path) { return static_cast<bool>(platform::SetMode(path, 0600)); }

// Goes by the name alone: notes.txt keeps its path, run.sh becomes run.sh.txt. Callers must open
// the returned path; it is also empty when the mode cannot be set.
std::string AsTextFile(const std::string& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
    // The viewer shows it, nothing runs it.
    if (!MakeOpenable(path)) return {};
    if (type.name() == QLatin1String("text/plain")) return path;
    const std::string text = path + ".txt";
    return platform::RenameFile(path, text) ? text : std::string();
}

}  // namespace restore
