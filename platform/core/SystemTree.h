#pragma once
// Where the mount, drive and process layer reads the system's state. The host tree reads /proc,
// /sys and /dev of this machine; a tree with a root folder reads <root>/proc, <root>/sys and
// <root>/dev instead, so tests can describe USB sticks, optical drives and network mounts that
// this machine does not have.

#include <string>
#include <string_view>

namespace platform {

class SystemTree {
public:
    SystemTree() = default;  // this machine
    explicit SystemTree(std::string root);

    // The tree used by callers that name none: this machine unless a ScopedSystemTree is active.
    static SystemTree Current();

    bool IsHost() const { return m_root.empty(); }
    const std::string& Root() const { return m_root; }
    // The file that stands for an absolute system path ("/proc/self/mountinfo") in this tree.
    std::string Path(std::string_view absolute) const { return m_root + std::string(absolute); }
    // The reverse of Path: an absolute path inside the tree without the root ("" when outside).
    std::string Strip(const std::string& treePath) const;

private:
    std::string m_root;
};

// Makes a tree the Current() one for its lifetime; for tests of code above this layer.
class ScopedSystemTree {
public:
    explicit ScopedSystemTree(const SystemTree& tree);
    ~ScopedSystemTree();
    ScopedSystemTree(const ScopedSystemTree&) = delete;
    ScopedSystemTree& operator=(const ScopedSystemTree&) = delete;

private:
    SystemTree m_previous;
};

}  // namespace platform
