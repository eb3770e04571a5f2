#pragma once
// The reasons the layers below the windows word themselves, beside the system's own (strerror):
// one code each, in one list. An Error made with a code carries it beside its English words (what
// Error::Text and the log quote); the windows' layers word each code in the person's language from
// one table indexed by it (common/SpanishReasons.h). A code whose words end in a space begins a
// reason that goes on with a detail, a number ("not enough free space for 4096 bytes").

#include <cstddef>

namespace platform {

enum class ErrorReason {
    None,  // the system's reason, or words of the caller's own
    NotRegularFile,
    NotPlainFile,
    ExistsNotFolder,
    NotFolder,
    NotPlainName,
    HeldByAnotherProgram,
    OtherFileSystemMounted,
    BelongsToAnotherUser,
    OthersHaveAccess,
    LinkNeverFollowed,
    OnAnotherFileSystem,
    NotOpen,
    NotOpenForWriting,
    NoLibraryLoaded,
    ChangedWhileRead,
    NoRoomForVolume,
    NotEnoughFreeSpaceFor,  // + a number of bytes
    NoRoomForRecordOf,      // + a number of bytes
    LargerThan,             // + a number of bytes
    // A link that stands where a private folder of the program belongs; one that another user owns;
    // one held open since the start (HeldFolder) that no longer stands at its path.
    LinkAtPrivateFolder,
    PrivateFolderOfOtherUser,
    HeldFolderMoved,
    // A link that may not be followed (MayFollowLink); a link, or something else as it was opened,
    // where a folder belongs (FolderWalk).
    LinkNotFollowed,
    LinkInPlaceOfFolder,
    SwappedForFolder,
    // Names taken meanwhile by another user who can write beside them: a file's once it was named
    // (AtomicFile::Commit), a new folder's temporary name, a new folder's name once it was renamed,
    // and an extraction's folder, found replaced.
    NameNotHeld,
    TemporaryFolderSwapped,
    NameTakenFromFolder,
    HeldFolderReplaced,
    // A scramble key file of the program that is not one: a character other than a hexadecimal
    // digit, or a length that is not 1 to 4096 bytes of two digits each.
    KeyFileNotDigits,
    KeyFileLength,
};

// How many codes there are, None among them: the tables indexed by the code are this long.
inline constexpr std::size_t kErrorReasonCount = static_cast<std::size_t>(ErrorReason::KeyFileLength) + 1;

// The code's English words; "" for None.
const char* EnglishWords(ErrorReason reason);

}  // namespace platform
