#include "platform/core/UniqueFd.h"

#include <unistd.h>

namespace platform {

void UniqueFd::Reset(int fd) {
    const int old = std::exchange(m_fd, fd);
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    if (old >= 0 && old != fd)
        ::close(old);
}

bool UniqueFd::Close() {
    const int fd = Release();
    return fd < 0 || ::close(fd) == 0;
}

}  // namespace platform
