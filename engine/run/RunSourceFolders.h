#pragma once
// The folders a run reads its selected files from, each opened by descriptor from its root
// (platform::RootFolder), never through a link that stands where a folder of the root belongs: a
// folder swapped for a link once the collect has seen it leads nowhere. The root itself is reached
// from '/', through a link only where the link rule allows. Each root is opened once
// for the run, and the folder of the file in hand stays open for the next files of the same folder
// (the selection keeps a folder's files together). One thread uses it; the folders it hands out are
// shared with the opens queued ahead on the archive's workers: an OpenedFolder is never changed once
// handed out, and its descriptor closes with the last file that holds it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/CZkBkSelection.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/core/RootFolder.h"

namespace engine {

class RunSourceFolders {
public:
    // Where a selected file is opened: its folder, opened below the base its root is read under,
    // and its name. A root or folder that cannot be opened comes with its failure, which the open of
    // the file then gives. Never a folder-less place: the file is never opened by its path.
    platform::FileInFolder Locate(const CZkBkArchiveFile& file);
    // The same, with its root and folder walked again from '/' as they stand now: for a file no longer
    // found in the folder Locate opened, which a program that saves a folder whole (a new folder put
    // at its name, by rename or exchange, and the old one removed) leaves empty. What is found
    // serves the next files of that folder too.
    platform::FileInFolder LocateAgain(const CZkBkArchiveFile& file);

private:
    struct Root {
        const CZkBkSelectedRoot* selected = nullptr;
        platform::RootFolder opened;
        platform::Error failure;  // when it could not be opened
    };
    Root& RootOf(const CZkBkSelectedRoot& selected);
    // `folder` ("" or ending with '/') opened below `root`, or why it could not be.
    static std::shared_ptr<platform::OpenedFolder> OpenBelow(const Root& root, std::string_view folder);

    std::vector<Root> m_roots;  // a project has a few
    // The folder opened last, for the files after it in the same folder: its root and its path there.
    const CZkBkSelectedRoot* m_lastRoot = nullptr;
    std::string m_lastFolder;
    std::shared_ptr<const platform::OpenedFolder> m_last;
};

}  // namespace engine
