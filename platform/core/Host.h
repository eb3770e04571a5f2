#pragma once
// This computer's name.

#include <string>

#include "platform/core/Error.h"

namespace platform {

// The host name as the system reports it.
Result<std::string> HostName();

}  // namespace platform
