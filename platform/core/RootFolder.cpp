#include "platform/core/RootFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/ErrorReasons.h"
#include "platform/core/FolderMaker.h"

namespace platform {

namespace {

int OpenBeneath(int root, const std::string& relative, uint64_t flags) {
    return OpenWithoutLinks(root, relative, flags, true);
}

// `name` of `parent` (at the whole path `path`) opened as OpenFolderAt opens it, made first when
// missing and `create` (`made` then set): as `maker` says (MakeGivenFolderAt), else 0777 less the
// umask. When it is not open, errno is as the open left it, or `makeFailure` says why the make
// failed.
UniqueFd OpenOrMakeFolderAt(int parent, const std::string& name, const std::string& path, bool create,
                            const FolderMaker* maker, Error& makeFailure, bool& made) {
    UniqueFd folder(OpenFolderAt(parent, name.c_str()));
    if (!folder && errno == ENOENT && create) {
        if (maker) {
            Result<UniqueFd> given = MakeGivenFolderAt(parent, name, path, *maker);
            made = given.Ok();
            if (given)
                folder = std::move(*given);
            else if (given.GetError().SystemCode() != EEXIST)
                makeFailure = given.GetError();
        } else {
            made = mkdirat(parent, name.c_str(), 0777) == 0;
            if (!made && errno != EEXIST)
                makeFailure = Error::FromErrno("creating", path);
        }
        if (makeFailure.IsSet())
            return folder;
        if (!folder)
            folder.Reset(OpenFolderAt(parent, name.c_str()));
    }
    return folder;
}

}  // namespace

Result<RootFolder> RootFolder::Open(const std::string& path, bool create, const std::string& chosen,
                                     const FolderMaker* maker, std::vector<std::string>* made) {
    const std::string full = WholeFolderPath(path.empty() ? std::string(".") : path);
    // The parts that end at or before `ruleEnd` are under the link rule, those after it take no link.
    size_t ruleEnd = full.size();
    if (!chosen.empty()) {
        const std::string top = WholeFolderPath(chosen);
        if (top == "/")
            ruleEnd = 0;
        else if (full.size() > top.size() && full.starts_with(top) && full[top.size()] == '/')
            ruleEnd = top.size();
    }
    const OpenFolderPart openOrMake = [&](int parent, const std::string& part, const std::string& reached,
                                          Error& makeFailure) {
        bool madeHere = false;
        UniqueFd next = OpenOrMakeFolderAt(parent, part, reached, create, maker, makeFailure, madeHere);
        if (madeHere && made)
            made->push_back(reached);
        return next;
    };
    Result<UniqueFd> current = WalkToFolder(full, ruleEnd, openOrMake);
    if (!current)
        return current.GetError();
    return RootFolder(std::move(*current), path);
}

std::string RootFolder::PathOf(std::string_view relative) const {
    if (relative.empty())
        return m_path;
    std::string path = m_path;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += relative;
    return path;
}

Result<UniqueFd> RootFolder::OpenFolder(std::string_view relative, bool create, std::vector<std::string>* made,
                                        const FolderMaker* maker) const {
    if (!m_fd)
        return Error("opening", PathOf(relative), EBADF);
    if (relative.empty()) {
        UniqueFd again(fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (!again)
            return Error::FromErrno("opening", m_path);
        return again;
    }
    const std::string text(relative);
    {
        UniqueFd fd(OpenBeneath(m_fd.Get(), text, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd)
            return fd;
        if (errno == EACCES)
            fd.Reset(OpenBeneath(m_fd.Get(), text, O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd)
            return fd;
        // Anything but a missing part, or a kernel without the call, is told by the walk below,
        // which names the part that failed (EAGAIN: the tree changed during the call).
    }
    // Part by part, each relative to the one above it.
    UniqueFd current(fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!current)
        return Error::FromErrno("opening", m_path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        const std::string path = PathOf(std::string_view(text).substr(0, end));
        if (part.empty() || part == "." || part == "..")
            return Error("opening", path, EINVAL, ErrorReason::NotPlainName);
        Error makeFailure;
        bool madeHere = false;
        UniqueFd next = OpenOrMakeFolderAt(current.Get(), part, path, create, maker, makeFailure, madeHere);
        if (madeHere && made)
            made->push_back(text.substr(0, end));
        if (makeFailure.IsSet())
            return makeFailure;
        if (!next)
            return NotAFolder(current.Get(), part, path, errno);
        current = std::move(next);
        start = end + 1;
    }
    return current;
}

Result<RootFolder::Parent> RootFolder::OpenParent(std::string_view relative, bool create) const {
    const size_t slash = relative.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return Error("opening", PathOf(relative), EINVAL, ErrorReason::NotPlainName);
    Result<UniqueFd> folder = OpenFolder(slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash),
                                         create);
    if (!folder)
        return folder.GetError();
    return Parent{std::move(*folder), std::string(name)};
}

}  // namespace platform
