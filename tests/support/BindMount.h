#pragma once
// A folder bind-mounted at a second place for one test, and always taken down again, also when the
// test fails. Declare it after the TempDir it lies in, so that it goes first: a folder removed
// through a mount that is still there would remove the files it shows. Needs root; Skip() says why
// the test cannot have one.

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

class BindMount {
public:
    // `recursive`: the mounts below `folder` come along (mount --rbind).
    BindMount(const std::string& folder, const std::string& mountPoint, bool recursive = false)
        : m_mountPoint(mountPoint) {
        if (geteuid() != 0)
            m_skip = "not root: a bind mount needs root";
        else if (::mount(folder.c_str(), mountPoint.c_str(), nullptr, MS_BIND | (recursive ? MS_REC : 0), nullptr) != 0)
            m_skip = "bind mounts are refused on this machine: " + std::string(std::strerror(errno));
        m_mounted = m_skip.empty();
    }
    ~BindMount() {
        if (m_mounted)
            ::umount2(m_mountPoint.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    const std::string& Skip() const { return m_skip; }

private:
    std::string m_mountPoint;
    std::string m_skip;
    bool m_mounted = false;
};

}  // namespace testsupport
