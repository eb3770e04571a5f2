/*
 * Wraps gethostname, handing its errno back as an Error.
 */
#include "platform/core/Host.h"

#include <climits>
#include <unistd.h>

namespace platform {

Result<std::string> HostName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    // The last byte stays zero, so a cut-off name still ends.
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return Error::FromErrno("reading the host name", "");
    return std::string(buffer);
}

}  // namespace platform
