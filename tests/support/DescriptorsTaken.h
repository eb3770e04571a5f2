#pragma once
// Every descriptor number below the soft open-file limit taken but a few, for as long as the
// object lives: what a process at its limit of open files meets. Lower the limit first
// (OpenFileLimitGuard), or this takes thousands.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace testsupport {

class DescriptorsTaken {
public:
    // Leaves `free` descriptors free.
    explicit DescriptorsTaken(size_t free) {
        for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
            m_taken.push_back(fd);
        for (size_t i = 0; i < free && !m_taken.empty(); ++i) {
            close(m_taken.back());
            m_taken.pop_back();
        }
    }
    ~DescriptorsTaken() {
        for (const int fd : m_taken)
            close(fd);
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

private:
    std::vector<int> m_taken;
};

}  // namespace testsupport
