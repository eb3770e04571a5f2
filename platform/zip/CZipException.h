#pragma once
// The archive layer's error: a cause code that callers test and a text for the user.

#include <stdexcept>
#include <string>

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
    };

    // detail names the file or entry involved and, for file errors, the system's reason.
    explicit CZipException(int cause, const std::string& detail = {});

    int m_iCause;
    std::string m_detail;
};

// The description of a cause code.
std::string ArchiveErrorText(int cause);
// The description of an exception: the cause's text followed by its detail.
std::string ArchiveErrorText(const CZipException& e);

}  // namespace platform
