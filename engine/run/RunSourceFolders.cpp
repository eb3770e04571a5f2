#include "engine/run/RunSourceFolders.h"

namespace engine {

const RunSourceFolders::Root& RunSourceFolders::RootOf(const CZkBkSelectedRoot& selected) {
    for (const Root& root : m_roots) {
        if (root.selected == &selected)
            return root;
    }
    Root& root = m_roots.emplace_back();
    root.selected = &selected;
    // The root's own path is walked from '/': a link on it is followed only as the link rule
    // allows, so that a root its owner replaced by a link to what she may not read gives nothing.
    platform::Result<platform::RootFolder> opened = platform::RootFolder::Open(selected.base);
    if (opened)
        root.opened = std::move(*opened);
    else
        root.failure = opened.GetError();
    return root;
}

platform::FileInFolder RunSourceFolders::Locate(const CZkBkArchiveFile& file) {
    const std::string_view folder = file.RelativeFolder();
    if (m_last && m_lastRoot == file.root->collected && m_lastFolder == folder)
        return {m_last, std::string(file.Name())};

    const Root& where = RootOf(file.Collected());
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
    m_lastRoot = file.root->collected;
    m_lastFolder = folder;
    m_last = std::move(opened);
    return {m_last, std::string(file.Name())};
}

}  // namespace engine
