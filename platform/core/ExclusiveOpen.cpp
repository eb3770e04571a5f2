#include "platform/core/ExclusiveOpen.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/UniqueFd.h"

namespace platform {

Status TestExclusiveOpen(const std::string& path) {
    // O_NONBLOCK: a FIFO put in the file's place must not stall the test.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return Error::FromErrno("opening", path);
    // A read lock over the whole file conflicts with any write lock held by another open file
    // (open-file-description locks and classic process locks alike).
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(fd.Get(), F_OFD_GETLK, &probe) != 0)
        return Error::FromErrno("opening", path);
    if (probe.l_type != F_UNLCK)
        return Error("opening", path, kHeldByAnother, "held open by another program");
    return {};
}

}  // namespace platform
