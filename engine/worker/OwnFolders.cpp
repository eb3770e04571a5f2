#include "engine/worker/OwnFolders.h"

#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"

namespace engine {

namespace {

// The refusal for the folder at `folder`; empty when it may be used.
std::string RefusalFor(const std::string& notDone, const std::string& folder) {
    // without its trailing '/', which would follow a link at the folder's name
    const platform::Status own = platform::CheckPrivateFolder(common::RemoveBackslash(folder));
    if (own || !platform::IsUnsafePrivateFolder(own.GetError()))
        return {};
    return notDone + ": " + common::UnsafePrivateFolderText(own.GetError()) + "; no se escribe nada a través de ella";
}

}  // namespace

std::string OwnFoldersRefusal(const std::string& notDone, const std::vector<std::string>& folders) {
    if (std::string refusal = RefusalFor(notDone, platform::ProgramHome()); !refusal.empty())
        return refusal;
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        if (std::string refusal = RefusalFor(notDone, folder); !refusal.empty())
            return refusal;
    }
    return {};
}

}  // namespace engine
