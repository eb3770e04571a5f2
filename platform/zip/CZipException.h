#pragma once
// The archive layer's error: a cause code that callers test and a text for the user.
//
// Exceptions stay inside the archive layer and its direct caller: the engine (or the restore)
// catches CZipException where it calls the layer, tests the cause where the flow depends on
// it (a refused volume, a stop, a wrong password) and turns the exception into a
// platform::Error with ArchiveError, once, for everything further up.
//
// The texts are the ones a person reads, so the layer words them in Spanish where it makes them:
// the causes (but for the three stops, whose texts the Backup Log quotes as they stand) and every
// detail. A failure on a file on disk is a platform::Error like any other below the windows, in
// English, and is worded in Spanish above (common::SpanishArchiveErrorText).

#include <stdexcept>
#include <string>

#include "platform/core/Error.h"

namespace platform {

class CZipException : public std::runtime_error {
public:
    enum Cause {
        generic = 100,
        badZipFile = 101,          // damaged or not a ZIP archive
        badCrc = 102,              // data does not match its CRC-32 or authentication code
        aborted = 104,             // a volume change was refused
        abortedAction = 105,       // a callback stopped the action; the archive may be damaged
        abortedSafely = 106,       // a callback stopped the action; nothing was damaged
        badPassword = 112,         // an encrypted entry met a missing or wrong password
        unsupported = 113,         // a compression or encryption method this layer cannot read
        unsafeName = 114,          // an entry name that would land outside the target folder
        fileError = 115,           // a system call on a file failed
        tooLarge = 116,            // an entry grew past what its header could record
        fileChanged = 117,         // a file being added was written to while it was read
    };

    // detail names the entry or file involved and what was wrong, in Spanish.
    explicit CZipException(int cause, const std::string& detail = {});
    // A failure on a file on disk (a file being added, an archive's volume, a file being
    // extracted): what was done, on which file, and the system's reason; its text is the detail.
    CZipException(int cause, Error fileFailure);

    int m_iCause;
    std::string m_detail;
    Error m_fileFailure;  // set only by the constructor above
    // badPassword after the cipher's weak check let the password through (the traditional cipher's
    // one check byte) and the data then failed: that failure's cause (badCrc, badZipFile). A wrong
    // password, or damaged data under the right one; 0 for any other failure.
    int m_dataCause = 0;
};

// The description of a cause code.
std::string ArchiveErrorText(int cause);
// The description of an exception: the cause's text followed by its detail.
std::string ArchiveErrorText(const CZipException& e);

// The translation point for callers: the failure as the error value used below the windows.
// action and path say what the caller asked of the layer ("adding", "/home/ana/a.txt"); a
// failure on a file on disk gives that file, its action and the system's reason instead
// ("reading /home/ana/a.txt: Input/output error"), and any other failure gives the caller's
// action and path with the exception's description as the reason.
Error ArchiveError(const CZipException& e, std::string action, std::string path);

}  // namespace platform
