/*
 * Keeps one process-wide tree behind a mutex and turns paths inside a rooted tree back into system
 * paths. A scope saves the tree it replaces and puts it back, so nested scopes must end in reverse
 * order.
 */
#include "platform/core/SystemTree.h"

#include <mutex>

namespace platform {

namespace {

std::mutex g_currentMutex;
SystemTree g_current;

}  // namespace

SystemTree::SystemTree(std::string root) : m_root(std::move(root)) {
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
    if (m_root == "/")
        m_root.clear();
}

SystemTree SystemTree::Current() {
    std::lock_guard lock(g_currentMutex);
    return g_current;
}

std::string SystemTree::Strip(const std::string& treePath) const {
    if (m_root.empty())
        return treePath;
    if (treePath.compare(0, m_root.size(), m_root) != 0)
        return {};
    if (treePath.size() == m_root.size())
        return "/";
    // With root "/tmp/t", "/tmp/t/proc" gives "/proc", but "/tmp/tx" only shares the prefix and
    // gives "".
    return treePath[m_root.size()] == '/' ? treePath.substr(m_root.size()) : std::string();
}

ScopedSystemTree::ScopedSystemTree(const SystemTree& tree) {
    std::lock_guard lock(g_currentMutex);
    m_previous = g_current;
    g_current = tree;
}

ScopedSystemTree::~ScopedSystemTree() {
    std::lock_guard lock(g_currentMutex);
    g_current = m_previous;
}

}  // namespace platform
