#include "platform/core/ExclusiveOpen.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/FileUtil.h"

namespace platform {

ExclusiveOpenResult TestExclusiveOpen(const std::string& path, std::string* error) {
    // O_NONBLOCK: a FIFO put in the file's place must not stall the test.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = ErrnoText(path);
        return ExclusiveOpenResult::CannotOpen;
    }
    // A read lock over the whole file conflicts with any write lock held by another open file
    // (open-file-description locks and classic process locks alike).
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    ExclusiveOpenResult result = ExclusiveOpenResult::Free;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        if (error)
            *error = ErrnoText(path);
        result = ExclusiveOpenResult::CannotOpen;
    } else if (probe.l_type != F_UNLCK) {
        if (error)
            *error = path + ": held open by another program";
        result = ExclusiveOpenResult::Held;
    }
    ::close(fd);
    return result;
}

}  // namespace platform
