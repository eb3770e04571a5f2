/*
 * Builds a bindfs command line and runs it in the constructor, then detaches the mirror in the
 * destructor. A missing requirement or a failed mount ends the setup early with its reason in the
 * skip text.
 */
#include "tests/support/FuseMount.h"

#include "tests/support/RunProgram.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

FuseMount::FuseMount(const std::string& source, const std::string& mountPoint, bool readOnly,
                     const std::vector<std::string>& options)
    : m_mountPoint(mountPoint) {
    if (geteuid() != 0) {
        m_skip = "not root: FUSE mounts of other users' folders need root";
        return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        m_skip = "no /dev/fuse on this machine";
        return;
    }
    if (!HasProgram("bindfs")) {
        m_skip = "bindfs is not installed (scripts/packages.d/fuse.txt)";
        return;
    }
    // Results are ignored because the folders may already exist.
    mkdir(source.c_str(), 0755);
    mkdir(m_mountPoint.c_str(), 0755);
    std::string output;
    std::vector<std::string> command{"bindfs"};
    if (readOnly)
        command.push_back("-r");
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(source);
    command.push_back(m_mountPoint);
    if (RunProgram(command, &output, &output) != 0) {
        m_skip = "bindfs cannot mount here: " + output;
        return;
    }
    // Set only after bindfs succeeds, so the destructor never detaches some other mount at this
    // path.
    m_mounted = true;
}

FuseMount::~FuseMount() {
    if (m_mounted)
        umount2(m_mountPoint.c_str(), MNT_DETACH);
}

}  // namespace testsupport
