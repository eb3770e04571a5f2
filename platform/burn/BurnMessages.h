#pragma once
// Reading the kit libraries' messages: the SCSI sense data a drive gave with a failure.

#include <string>

namespace platform {

// The sense code ASC x 256 + ASCQ of a libburn message that quotes the drive's sense data as
// "[key ASC ASCQ]" (hexadecimal: "[3 0C 00] Write error"); 0 when the message quotes none, or
// quotes one without an additional sense code.
int SenseCodeOfMessage(const std::string& message);

}  // namespace platform
