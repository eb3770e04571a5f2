#pragma once
// The checks of the values a person types into the project editor, the new-project wizard and the
// settings: one check per kind of value, so that the three windows refuse the same things with the
// same words. Each returns success, or a failure whose Text() is the message for the person as it
// stands (it names the value). A check that only warns (a root that cannot be read now) says so
// in its name; the window shows it and takes the value all the same.

#include <string>
#include <string_view>

#include "platform/core/Error.h"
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

// The path of a root folder typed for a project: a full path (not relative, no "~"), without "."
// or ".." parts, that one field of the project's file holds. Whether another root reads its folders
// too is the roots' rule (projects/project/RootNesting.h).
platform::Status CheckRootPath(std::string_view path);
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
