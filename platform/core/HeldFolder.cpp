#include "platform/core/HeldFolder.h"

#include <cerrno>
#include <fcntl.h>

#include "platform/core/ErrorReasons.h"
#include "platform/core/FileSystem.h"
#include "platform/core/RootFolder.h"

namespace platform {

HeldFolder::HeldFolder(UniqueFd fd, std::string path)
    : m_fd(std::make_shared<const UniqueFd>(std::move(fd))), m_path(std::move(path)) {
    while (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
}

Result<HeldFolder> HeldFolder::Open(const std::string& path) {
    UniqueFd folder(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return Error::FromErrno("opening", path);
    return HeldFolder(std::move(folder), path);
}

Result<HeldFolder> HeldFolder::OpenPrivate(const std::string& path) {
    Result<UniqueFd> folder = OpenPrivateFolder(path);
    if (!folder)
        return folder.GetError();
    return HeldFolder(std::move(*folder), path);
}

Result<HeldFolder> HeldFolder::OpenPrivateIn(const std::string& name) const { return OpenBelow(name, true); }

Result<HeldFolder> HeldFolder::OpenIn(const std::string& name) const { return OpenBelow(name, false); }

Result<HeldFolder> HeldFolder::OpenBelow(const std::string& name, bool privateFolder) const {
    const std::string path = PathOf(name);
    if (!IsOpen())
        return Error("opening", path, EBADF);
    if (privateFolder) {
        Result<UniqueFd> folder = OpenPrivateFolderIn(*m_fd, name, path);
        if (!folder)
            return folder.GetError();
        return HeldFolder(std::move(*folder), path);
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Error("opening", path, EINVAL, kNotPlainName);
    UniqueFd folder(::openat(m_fd->Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        return Error::FromErrno("opening", path);
    return HeldFolder(std::move(folder), path);
}

std::string HeldFolder::PathOf(std::string_view name) const {
    std::string path = m_path;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path.append(name);
}

Result<bool> HeldFolder::StandsAtPath() const {
    if (!IsOpen())
        return Error("opening", m_path, EBADF);
    const Result<FileIdentity> identity = IdentityOf(*m_fd, m_path);
    if (!identity)
        return identity.GetError();
    return PathReachesFolder(m_path, *identity);
}

Status HeldFolder::CheckStandsAtPath() const {
    const Result<bool> stands = StandsAtPath();
    if (stands && !*stands)
        return Error("checking the folder", m_path, ENOENT, kHeldFolderMoved);
    return {};
}

}  // namespace platform
