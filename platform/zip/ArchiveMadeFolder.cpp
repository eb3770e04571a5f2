#include "platform/zip/ArchiveMadeFolder.h"

#include "platform/core/RootFolder.h"

namespace platform {

FolderMaker ListingFolderMaker(ArchiveFolderMaker maker, std::vector<ArchiveMadeFolder>& made) {
    return {std::move(maker),
            [&made](const UniqueFd& folder, const std::string& path, const FolderMaking& given, const Status& owner) {
                if (const Result<FileIdentity> identity = IdentityOf(folder, path))
                    made.push_back({path, *identity, given.owned && owner.Ok(), owner.GetError()});
            }};
}

}  // namespace platform
