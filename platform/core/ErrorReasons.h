#pragma once
// The reasons the platform layer words itself, beside the system's own (strerror), one constant
// each: an Error made here carries them in English, and the windows' layers word each in the
// person's language (common::SpanishErrorText). A constant that ends in a space is the beginning of
// a reason that goes on with a number ("not enough free space for 4096 bytes").

namespace platform {

inline constexpr const char* kNotRegularFile = "not a regular file";
inline constexpr const char* kNotPlainFile = "not a plain file";
inline constexpr const char* kExistsNotFolder = "exists and is not a folder";
inline constexpr const char* kNotFolder = "not a folder";
inline constexpr const char* kNotPlainName = "not a plain name";
inline constexpr const char* kHeldByAnotherProgram = "held open by another program";
inline constexpr const char* kOtherFileSystemMounted = "another file system is mounted there";
inline constexpr const char* kBelongsToAnotherUser = "belongs to another user";
inline constexpr const char* kOthersHaveAccess = "others have access to it";
inline constexpr const char* kLinkNeverFollowed = "it is a link, and a link is never followed here";
inline constexpr const char* kOnAnotherFileSystem = "it lies on another file system than the drive mounted there";
inline constexpr const char* kNotOpen = "not open";
inline constexpr const char* kNotOpenForWriting = "not open for writing";
inline constexpr const char* kNoLibraryLoaded = "no library is loaded";
inline constexpr const char* kChangedWhileRead = "changed while it was read";
inline constexpr const char* kNoRoomForVolume = "no room on the disk for this volume";
inline constexpr const char* kNotEnoughFreeSpaceFor = "not enough free space for ";
inline constexpr const char* kNoRoomForRecordOf = "no room on the disk for a record of ";
inline constexpr const char* kLargerThan = "larger than ";

}  // namespace platform
