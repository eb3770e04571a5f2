#pragma once
// A folder mirrored through FUSE with bindfs, for one test, and always unmounted afterwards. FUSE
// file systems (like NFS and ntfs-3g) refuse some calls that local ones take, such as renames that
// must not replace. Needs root, /dev/fuse and bindfs; Skip() says why the test cannot have one.

#include <string>
#include <vector>

namespace testsupport {

class FuseMount {
public:
    // Mounts the folder `source` at `mountPoint` (both created when missing); a read-only mirror
    // refuses every write, root's too (EROFS). `options` go to bindfs as they are (such as
    // "--chown-deny": every change of owner refused, root's too).
    FuseMount(const std::string& source, const std::string& mountPoint, bool readOnly = false,
              const std::vector<std::string>& options = {});
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    const std::string& Skip() const { return m_skip; }
    const std::string& MountPoint() const { return m_mountPoint; }

private:
    std::string m_mountPoint;
    std::string m_skip;
    bool m_mounted = false;
};

}  // namespace testsupport
