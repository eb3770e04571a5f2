#include "engine/run/RunSourceFolders.h"

#include <cerrno>

#include "projects/catalogue/CBkFileEntry.h"

namespace engine {

RunSourceFolders::Root& RunSourceFolders::RootOf(const CBkFileListFolder& folder, std::string_view base) {
    for (Root& root : m_roots) {
        if (root.folder == &folder && root.base == base)
            return root;
    }
    Root& root = m_roots.emplace_back();
    root.folder = &folder;
    root.base = std::string(base);
    // The root's own path is walked from '/': a link on it is followed only as the link rule
    // allows, so that a root its owner replaced by a link to what she may not read gives nothing.
    platform::Result<platform::RootFolder> opened = platform::RootFolder::Open(root.base);
    if (opened)
        root.opened = std::move(*opened);
    else
        root.failure = opened.GetError();
    return root;
}

platform::FileInFolder RunSourceFolders::Locate(const CBkFileListFolder& root, const std::string& source,
                                                const CBkFileEntry& entry) {
    const std::string_view folder = entry.Folder;
    const std::string_view name = entry.FileName;
    const size_t below = folder.size() + name.size();
    const std::string_view path = source;
    if (below > path.size() || path.substr(path.size() - below, folder.size()) != folder || !path.ends_with(name))
    {
        // Never met: the run makes `source` from the entry. Refused rather than opened by path.
        auto refused = std::make_shared<platform::OpenedFolder>();
        refused->failure = platform::Error("opening", source, EINVAL, "not a path of its entry");
        return {std::move(refused), std::string(name)};
    }
    const std::string_view base = path.substr(0, path.size() - below);
    if (m_last) {
        const Root& last = m_roots[m_lastRoot];
        if (last.folder == &root && last.base == base && m_lastFolder == folder)
            return {m_last, std::string(name)};
    }

    const Root& where = RootOf(root, base);
    auto opened = std::make_shared<platform::OpenedFolder>();
    if (!where.opened.IsOpen()) {
        opened->failure = where.failure;
    } else {
        const std::string_view relative = folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
        platform::Result<platform::UniqueFd> fd = where.opened.OpenFolder(relative);
        if (fd)
            opened->fd = std::move(*fd);
        else
            opened->failure = fd.GetError();
    }
    m_lastRoot = static_cast<size_t>(&where - m_roots.data());
    m_lastFolder = std::string(folder);
    m_last = std::move(opened);
    return {m_last, std::string(name)};
}

}  // namespace engine
