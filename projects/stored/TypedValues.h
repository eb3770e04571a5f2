#pragma once
// The checks of the values a person types into the project editor, the new-project wizard and the
// settings: one check per kind of value, so that the three windows refuse the same things with the
// same words. Each returns success, or a failure whose Text() is the message for the person as it
// stands (it names the value). A check that only warns (a root that cannot be read now) says so
// in its name; the window shows it and takes the value all the same.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Mounts.h"
#include "platform/core/Time.h"

namespace projects {

// A text of one line of a settings file (a description, a command, a login): no line break and no
// other control character. `what` names the value ("La descripción").
platform::Status CheckTypedText(std::string_view text, std::string_view what);

// A password as typed or pasted: no line break and no other control character. A line copied
// with its line break would otherwise become part of the password, and the password the person
// knows would open none of the archives.
platform::Status CheckTypedPassword(std::string_view password);

// Only a warning: a password for strong encryption (AES) longer than other ZIP programs take
// (7-Zip refuses one over 99 bytes): its archives then open only in this program.
platform::Status WarnArchivePassword(std::string_view password, bool strongEncryption);
// The longest such password other programs open (bytes).
inline constexpr size_t kLongestPortableAesPassword = 99;

// A text of a file type (its description or its mask), stored as one ";"-separated field: what
// CheckTypedText refuses, and ";" too.
platform::Status CheckFileTypeText(std::string_view text, std::string_view what);

// A folder that a root's backup reads, and whether it goes on into the folders below it.
struct ReadFolder {
    std::string path;
    bool subFolders = true;
};
// A root folder of a project and whether its backup goes into its sub-folders (the root's own
// box); `entries` are the folders below it that the backup reads by their own entries, each with
// its own box (full paths; entries that leave their folder out are not among them). A root
// without sub-folders still reaches below itself through them.
struct RootFolder {
    std::string path;
    bool subFolders = true;
    std::vector<ReadFolder> entries = {};
};
// A root folder typed for a project: a full path (not relative, no "~"), without "." or ".."
// parts, and not one of `otherRoots`. Nor may any folder it reads (itself, or one of its entries)
// be read by another root too: the same folder, one inside a folder read with its sub-folders, or
// one holding such a folder while it is read with its own: such files would be stored twice.
// Folders are the same, or one inside the other, as the file system has them now (another spelling
// of the path, a link, a bind mount of the folder or of one above it, a folder mounted inside
// another: platform::FolderPlace), by their text where they do not exist.
// The mount table is read once for the check (or given, read once for several checks).
platform::Status CheckRootFolder(const RootFolder& root, const std::vector<RootFolder>& otherRoots);
platform::Status CheckRootFolder(const RootFolder& root, const std::vector<RootFolder>& otherRoots,
                                 const std::vector<platform::MountInfo>& mounts);
// Where a run of `root` meets, at or below its path, a mount that shows a folder it reads at another
// place: one inside a folder another root reads with its sub-folders, or such a folder itself, or
// a folder this root reads at a place of its own (a folder bound at a second place inside the
// root, where the root reads it; of several mounts of one folder inside it, the last listed stays), or a folder that holds
// the root, or a place below the root where a mount shows a folder another root reads (a mount of
// a folder that holds it). A folder is read at its own place, with the settings it has there, so
// the run does not walk into these. Paths relative to the root, each with its closing "/" ("" for
// the root itself, which is left out only when it lies inside a folder another root reads with its
// sub-folders: the same folder at two roots is refused before any run, by CheckRootFolder). None
// when the root is not there.
std::vector<std::string> MountsReadElsewhere(const RootFolder& root, const std::vector<RootFolder>& otherRoots,
                                             const std::vector<platform::MountInfo>& mounts);
// The path of a folder below a root that gets an entry of its own ("Usar esta Carpeta"): one line
// of the project's file, so a folder whose name holds a line break cannot have one.
platform::Status CheckFolderEntryPath(std::string_view relativePath);
// Only a warning: the root folder does not exist now, or cannot be listed.
platform::Status WarnRootFolderUnreadable(std::string_view path);

// A folder where the program writes (a project's target folder, the backup folder, the user's
// temporary folder): a full path whose every name fits the file system, that exists and can be
// written in, or can be made there (the nearest folder that exists takes a new folder). Nothing
// is left behind by the test. `what` names the value ("La carpeta de destino").
platform::Status CheckWritableFolderSetting(std::string_view path, std::string_view what);
// As CheckWritableFolderSetting, for a folder that the program never makes (the user's own
// temporary folder): it must exist.
platform::Status CheckExistingFolderSetting(std::string_view path, std::string_view what);
// A folder setting that only needs to be a full path (made later, when first used).
platform::Status CheckFullPathSetting(std::string_view path, std::string_view what);

// The day of a yearly run: a day that month has (29 February counts: leap years have it).
platform::Status CheckYearlyDay(int month, int day);
// The time of a one-time run: one still to come.
platform::Status CheckOneTimeRun(platform::Time when, platform::Time now);

// One mail address: "name@domain", without blanks, control characters or the separators a mail
// header would read otherwise (",", ";", "<", ">").
platform::Status CheckMailAddress(std::string_view address, std::string_view what);

}  // namespace projects
