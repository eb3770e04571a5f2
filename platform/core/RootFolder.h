#pragma once
// A folder the user chose (a restore's destination, a backup's root) and the paths below it,
// reached by descriptors from the folder itself: each folder below it is opened relative to the
// one above it and never through a link, so that a link standing in the tree, or one put in the
// place of a folder while the work runs, cannot lead a write or a read outside the chosen folder.
// Where the kernel can, a path is opened in one call that refuses links and anything outside the
// folder; elsewhere part by part.
//
// The folder itself is reached the same way, part by part from '/' (from the working folder for a
// relative path): a link on its way is followed only where the link rule allows it (MayFollowLink:
// the link is this process's own, or its owner owns what it leads to), so that a user cannot send
// a more privileged run through a link of hers to a place only that run may read or write. Below a
// folder the person chose (a restore's destination), no link at all is followed.
//
// Relative paths are parts separated by '/', none of them empty, "." or ".."; "" is the chosen
// folder itself. Errors name the full path (the chosen folder's path and the relative one).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FolderWalk.h"
#include "platform/core/UniqueFd.h"

namespace platform {

struct FolderMaker;

// A folder opened below a RootFolder for the files read in it, held by every read of them that is
// queued ahead; or why it could not be opened.
struct OpenedFolder {
    UniqueFd fd;
    Error failure;  // set when fd is not open
};

class RootFolder {
public:
    RootFolder() = default;  // none
    RootFolder(RootFolder&&) = default;
    RootFolder& operator=(RootFolder&&) = default;

    // Opens the folder at `path`, following a link on its way only as the link rule allows (a link
    // refused fails with ELOOP and LinkNotFollowed, naming the path up to the link); with `create`,
    // the missing folders are made (as `maker` says, FolderMaker.h; without one 0777 less the
    // umask), and with `made` their whole paths are added there, outermost first. `chosen`, when
    // given and `path` lies in it, is a folder the person chose: below it no link is followed at
    // all (ELOOP with LinkInPlaceOfFolder), as below the opened folder.
    static Result<RootFolder> Open(const std::string& path, bool create = false, const std::string& chosen = {},
                                   const FolderMaker* maker = nullptr, std::vector<std::string>* made = nullptr);

    bool IsOpen() const { return m_fd.IsOpen(); }
    const std::string& Path() const { return m_path; }
    const UniqueFd& Descriptor() const { return m_fd; }
    // The path the user reads for `relative`.
    std::string PathOf(std::string_view relative) const;

    // The folder at `relative`, open for making, renaming and listing entries in it. With `create`
    // the missing folders are made (as Open makes them), and with `made` their relative paths are
    // added there, outermost first. A link, or anything else but a folder, where a folder belongs
    // is refused and never followed: ELOOP with LinkInPlaceOfFolder for a link, ENOTDIR for
    // anything else.
    Result<UniqueFd> OpenFolder(std::string_view relative, bool create = false,
                                std::vector<std::string>* made = nullptr, const FolderMaker* maker = nullptr) const;

    // The parent folder of `relative` (which must name something below the root) and the last part.
    struct Parent {
        UniqueFd folder;
        std::string name;
    };
    Result<Parent> OpenParent(std::string_view relative, bool create = false) const;

private:
    RootFolder(UniqueFd fd, std::string path) : m_fd(std::move(fd)), m_path(std::move(path)) {}

    UniqueFd m_fd;
    std::string m_path;
};

}  // namespace platform
