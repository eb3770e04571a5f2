/*
 * Gives each reason code its fixed English words. Error puts them at the front of a reason and
 * appends the detail, and Error::ReasonDetail measures the same words to cut them off again, so
 * both must see the same text for a code. The strings are literals: they stay valid for the whole
 * run, and the caller frees nothing.
 */
#include "platform/core/ErrorReasons.h"

namespace platform {

// A switch without a default: a code added to the list and left out here does not build.
const char* EnglishWords(ErrorReason reason) {
    switch (reason) {
    // Empty and not null, because Error takes its length and builds strings from it.
    case ErrorReason::None: return "";
    case ErrorReason::NotRegularFile: return "not a regular file";
    case ErrorReason::NotPlainFile: return "not a plain file";
    case ErrorReason::ExistsNotFolder: return "exists and is not a folder";
    case ErrorReason::NotFolder: return "not a folder";
    case ErrorReason::NotPlainName: return "not a plain name";
    case ErrorReason::HeldByAnotherProgram: return "held open by another program";
    case ErrorReason::OtherFileSystemMounted: return "another file system is mounted there";
    case ErrorReason::BelongsToAnotherUser: return "belongs to another user";
    case ErrorReason::OthersHaveAccess: return "others have access to it";
    // Said where no link at all is accepted; LinkNotFollowed below is narrower and speaks of
    // another user's link to a file which that user does not own.
    case ErrorReason::LinkNeverFollowed: return "it is a link, and a link is never followed here";
    case ErrorReason::OnAnotherFileSystem: return "it lies on another file system than the drive mounted there";
    case ErrorReason::NotOpen: return "not open";
    case ErrorReason::NotOpenForWriting: return "not open for writing";
    case ErrorReason::NoLibraryLoaded: return "no library is loaded";
    case ErrorReason::ChangedWhileRead: return "changed while it was read";
    case ErrorReason::NoRoomForVolume: return "no room on the disk for this volume";
    // The space at the end is part of the words, here and in the next two: the detail is appended
    // directly, so "4096 bytes" gives "not enough free space for 4096 bytes".
    case ErrorReason::NotEnoughFreeSpaceFor: return "not enough free space for ";
    case ErrorReason::NoRoomForRecordOf: return "no room on the disk for a record of ";
    case ErrorReason::LargerThan: return "larger than ";
    case ErrorReason::LinkAtPrivateFolder:
        return "a link stands where the program's private folder belongs; not followed";
    case ErrorReason::PrivateFolderOfOtherUser: return "the program's private folder belongs to another user; not used";
    case ErrorReason::HeldFolderMoved:
        return "the program's private folder opened at the start no longer stands at its path";
    case ErrorReason::LinkNotFollowed: return "a link of another user to a file that user does not own: not followed";
    case ErrorReason::LinkInPlaceOfFolder: return "a link stands where a folder belongs; not followed";
    case ErrorReason::SwappedForFolder:
        return "something else stood where a folder belongs as it was opened; not followed";
    case ErrorReason::NameNotHeld: return "its name did not stay with the file written (another moved or replaced it)";
    case ErrorReason::TemporaryFolderSwapped: return "another folder took the new folder's temporary name; not used";
    case ErrorReason::NameTakenFromFolder:
        return "the name did not stay with the folder made (another replaced it); not used";
    case ErrorReason::HeldFolderReplaced:
        return "another folder now stands at the name of the folder being extracted into; not used";
    case ErrorReason::KeyFileNotDigits: return "not a key file (only hexadecimal digits are allowed)";
    // At two digits a byte, these limits mean 2 to 8192 digits, and an odd number of digits does
    // not fit them.
    case ErrorReason::KeyFileLength: return "not a key file (it needs 1 to 4096 bytes, two digits each)";
    }
    // Reached only by a value outside the list, such as one cast from a number; it reads like
    // None.
    return "";
}

}  // namespace platform
