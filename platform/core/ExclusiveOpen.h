#pragma once
// Whether a file can be taken as a whole now: it opens for reading, and no other program holds a write
// lock on any part of it (a writer that locks its file is still changing it). Plain opens by other
// programs do not count; Linux has no share modes.

#include <string>

namespace platform {

enum class ExclusiveOpenResult {
    Free,        // opened, and nobody holds a write lock on it
    Held,        // another open file holds a write lock on it
    CannotOpen,  // the file could not be opened for reading
};

// Opens the file only for the test and closes it again. `error` receives "path: reason" unless Free.
ExclusiveOpenResult TestExclusiveOpen(const std::string& path, std::string* error = nullptr);

}  // namespace platform
