#pragma once
// What kind of failure a system error stands for, where a caller acts on the kind rather than
// only telling the reason.

#include "platform/core/Error.h"

namespace platform {

// The file system (or the user's quota on it) has no room left for what was being written.
bool IsOutOfSpace(const Error& error);

}  // namespace platform
