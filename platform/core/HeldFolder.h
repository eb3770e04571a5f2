#pragma once
// A folder of the program's own opened and checked once (the program home and the folders in it),
// then reached only through the descriptor held from that moment: a file in it is opened, made and
// renamed relative to the descriptor, so that whoever may write in a folder above it, and moves it
// away and puts her own folder or a link at its name, gets nothing written there. Its path stays
// for what the program tells and logs, and tells whether the folder still stands at it.
//
// A copy shares the one descriptor (the logs, the run states and the run's checks of one home).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/UniqueFd.h"

namespace platform {

class HeldFolder {
public:
    HeldFolder() = default;  // none
    // The folder open on `fd`, whose path is `path` (a trailing '/' is dropped).
    HeldFolder(UniqueFd fd, std::string path);

    // The folder at `path` as it stands now (links on its way followed), for a caller that opens a
    // folder by its path once and holds it from then on.
    static Result<HeldFolder> Open(const std::string& path);
    // The private folder at `path`, made or opened as OpenPrivateFolder makes and checks it.
    static Result<HeldFolder> OpenPrivate(const std::string& path);
    // The private folder `name` in this one, made or opened as OpenPrivateFolderIn makes and checks
    // it: through this folder's descriptor, never through its path.
    Result<HeldFolder> OpenPrivateIn(const std::string& name) const;
    // The folder `name` in this one as it stands (never a link at the name), opened through this
    // folder's descriptor.
    Result<HeldFolder> OpenIn(const std::string& name) const;

    bool IsOpen() const { return m_fd && m_fd->IsOpen(); }
    const std::string& Path() const { return m_path; }
    // "<path>/<name>", for what is told and logged.
    std::string PathOf(std::string_view name) const;
    // The descriptor, shared with the files made in the folder (AtomicFile::OpenIn).
    const std::shared_ptr<const UniqueFd>& Descriptor() const { return m_fd; }

    // Whether anything stands at `name` (a plain name) in the folder, a link that leads nowhere
    // too, looked at relative to the descriptor.
    bool Has(const std::string& name) const;

    // Whether the folder's path still leads to this folder, a link at its name or on its way
    // refused as RootFolder refuses it (PathReachesFolder); the failure where it cannot be looked at.
    Result<bool> StandsAtPath() const;
    // Success when it does; else the refusal (HeldFolderMoved) naming its path. A path that cannot
    // be looked at is no refusal: the folder held is used all the same.
    Status CheckStandsAtPath() const;

    // Changes of the entry `name` (a plain name) in the folder, made relative to its descriptor; a
    // failure names the entry by PathOf. A new folder, with `mode` less the umask:
    Status MakeFolder(const std::string& name, FileMode mode = 0777) const;
    // `from` renamed to `to`, replacing what `to` holds (Replace::Yes) or refused with EEXIST when
    // it holds anything (Replace::No).
    enum class Replace { No, Yes };
    Status Rename(const std::string& from, const std::string& to, Replace replace) const;
    // A file or link removed; an empty folder removed (RemoveFolder); a folder with all it holds
    // removed as RemoveTree removes one, never through a link (a link at the name goes alone).
    Status Remove(const std::string& name) const;
    Status RemoveFolder(const std::string& name) const;
    Status RemoveTree(const std::string& name) const;
    // Makes the renames and removals in the folder durable.
    Status Sync() const;

    // For tests: called with the folder's path each time CheckStandsAtPath found it standing, so
    // that a test can move it away at the moment between that look and the writes that follow.
    static std::function<void(const std::string& path)> LookedHook;

private:
    Result<HeldFolder> OpenBelow(const std::string& name, bool privateFolder) const;

    std::shared_ptr<const UniqueFd> m_fd;
    std::string m_path;
};

}  // namespace platform
