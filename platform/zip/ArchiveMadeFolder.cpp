#include "platform/zip/ArchiveMadeFolder.h"

#include "platform/core/RootFolder.h"

namespace platform {

std::optional<ArchiveMadeFolder> GiveArchiveMadeFolder(const UniqueFd& fd, const std::string& path,
                                                       const FolderMaking& making) {
    const Result<FileIdentity> identity = IdentityOf(fd, path);
    if (!identity)
        return std::nullopt;
    const Status owner = GiveMadeFolder(fd, making, path);
    return ArchiveMadeFolder{path, *identity, making.owned && owner.Ok(), owner.GetError()};
}

}  // namespace platform
