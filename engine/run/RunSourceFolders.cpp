#include "engine/run/RunSourceFolders.h"

#include <algorithm>

#include "platform/core/OpenFileLimit.h"

namespace engine {

RunSourceFolders::Root& RunSourceFolders::RootOf(const CZkBkSelectedRoot& selected) {
    const auto found =
        std::find_if(m_roots.begin(), m_roots.end(), [&](const Root& root) { return root.selected == &selected; });
    // one that found no descriptor free is opened again: the next try may find one
    if (found != m_roots.end() && !platform::IsWantOfDescriptors(found->failure.SystemCode()))
        return *found;
    Root& root = found != m_roots.end() ? *found : m_roots.emplace_back();
    root.selected = &selected;
    // The root's own path is walked from '/': a link on it is followed only as the link rule
    // allows, so that a root its owner replaced by a link to what she may not read gives nothing.
    platform::Result<platform::RootFolder> opened = platform::RootFolder::Open(selected.base);
    if (opened) {
        root.opened = std::move(*opened);
        root.failure = {};
    } else {
        root.failure = opened.GetError();
    }
    return root;
}

std::shared_ptr<platform::OpenedFolder> RunSourceFolders::OpenBelow(const Root& root, std::string_view folder) {
    auto opened = std::make_shared<platform::OpenedFolder>();
    if (!root.opened.IsOpen()) {
        opened->failure = root.failure;
        return opened;
    }
    const std::string_view relative = folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
    platform::Result<platform::UniqueFd> fd = root.opened.OpenFolder(relative);
    if (fd)
        opened->fd = std::move(*fd);
    else
        opened->failure = fd.GetError();
    return opened;
}

platform::FileInFolder RunSourceFolders::Locate(const CZkBkArchiveFile& file) {
    const std::string_view folder = file.RelativeFolder();
    // a folder that found no descriptor free is opened again: the next try may find one
    if (m_last && m_lastRoot == file.root->collected && m_lastFolder == folder &&
        !platform::IsWantOfDescriptors(m_last->failure.SystemCode()))
        return {m_last, std::string(file.Name())};

    m_last = OpenBelow(RootOf(file.Collected()), folder);
    m_lastRoot = file.root->collected;
    m_lastFolder = folder;
    return {m_last, std::string(file.Name())};
}

platform::FileInFolder RunSourceFolders::LocateAgain(const CZkBkArchiveFile& file) {
    Root& root = RootOf(file.Collected());
    // The root may have been saved whole too: walked again from '/' under the same link rule. One
    // that cannot be opened now leaves the one opened before for the other files.
    platform::Result<platform::RootFolder> reopened = platform::RootFolder::Open(file.Collected().base);
    if (reopened) {
        root.opened = std::move(*reopened);
        root.failure = {};
    }
    const std::string_view folder = file.RelativeFolder();
    std::shared_ptr<platform::OpenedFolder> found = OpenBelow(root, folder);
    if (!reopened && !found->fd)
        found->failure = reopened.GetError();
    if (m_lastRoot == file.root->collected && m_lastFolder == folder)
        m_last = found;
    return {std::move(found), std::string(file.Name())};
}

}  // namespace engine
