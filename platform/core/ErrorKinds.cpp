/*
 * Recognises a failure for lack of room by its errno value.
 */
#include "platform/core/ErrorKinds.h"

#include <cerrno>

namespace platform {

bool IsOutOfSpace(const Error& error) { return error.SystemCode() == ENOSPC || error.SystemCode() == EDQUOT; }

}  // namespace platform
