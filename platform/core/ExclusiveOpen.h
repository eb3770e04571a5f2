#pragma once
// Whether a file can be taken as a whole now: it opens for reading, and no other program holds a write
// lock on any part of it (a writer that locks its file is still changing it). Plain opens by other
// programs do not count; Linux has no share modes.

#include <string>

#include "platform/core/Error.h"

namespace platform {

// The error code of a file that another open file holds a write lock on.
inline constexpr int kHeldByAnother = EBUSY;

// Opens the file only for the test and closes it again. Success: it opened, and nobody holds a write
// lock on it. Otherwise the error says why: SystemCode() kHeldByAnother when another open file holds
// a write lock, else the reason it could not be opened for reading.
Status TestExclusiveOpen(const std::string& path);

// Where TestExclusiveRead stopped.
enum class ExclusiveReadStep {
    Open,  // it did not open, another open file holds a write lock on it, or it is not a regular file
    Read,  // its first bytes could not be read
};

// The open test, the regular-file test and one read of up to the file's first 4096 bytes, on one
// open of the file. Success when all pass; else the error of the first that failed and, in `failed`, its
// step. The open test fails as TestExclusiveOpen does; a file that is not a regular one fails with
// the reason "not a regular file" (action "reading").
Status TestExclusiveRead(const std::string& path, ExclusiveReadStep* failed);

}  // namespace platform
