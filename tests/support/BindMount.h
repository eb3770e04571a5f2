#pragma once
// A folder bind-mounted at a second place for one test, or an overlay of a lower and an upper
// folder, and always taken down again, also when the test fails. Declare it after the TempDir it
// lies in, so that it goes first: a folder removed through a mount that is still there would
// remove the files it shows. Needs root; Skip() says why the test cannot have one.

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

// One mount(2) at `mountPoint` for the life of the object.
class TestMount {
public:
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    const std::string& Skip() const { return m_skip; }

protected:
    // `what` names the kind of mount for the reason a test is skipped ("bind", "overlay").
    TestMount(const char* what, const std::string& source, const std::string& mountPoint, const char* type,
              unsigned long flags, const std::string& options)
        : m_mountPoint(mountPoint) {
        if (geteuid() != 0)
            m_skip = std::string("not root: a ") + what + " mount needs root";
        else if (::mount(source.c_str(), mountPoint.c_str(), type, flags, options.empty() ? nullptr : options.c_str()) != 0)
            m_skip = std::string(what) + " mounts are refused on this machine: " + std::strerror(errno);
        m_mounted = m_skip.empty();
    }
    ~TestMount() {
        if (m_mounted)
            ::umount2(m_mountPoint.c_str(), MNT_DETACH);
    }

private:
    std::string m_mountPoint;
    std::string m_skip;
    bool m_mounted = false;
};

class BindMount : public TestMount {
public:
    // `recursive`: the mounts below `folder` come along (mount --rbind).
    BindMount(const std::string& folder, const std::string& mountPoint, bool recursive = false)
        : TestMount("bind", folder, mountPoint, nullptr, MS_BIND | (recursive ? MS_REC : 0), {}) {}
};

// `lower` and `upper` shown as one at `mountPoint`; `work` is the overlay's own work folder, an
// empty folder on the upper folder's file system.
class OverlayMount : public TestMount {
public:
    OverlayMount(const std::string& lower, const std::string& upper, const std::string& work,
                 const std::string& mountPoint)
        : TestMount("overlay", "overlay", mountPoint, "overlay", 0,
                    "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work) {}
};

}  // namespace testsupport
