/*
 * Decides whether a worker must end before it touches the program's private folders, and words the
 * text it ends with. OwnFoldersRefusal checks the held program home first, then the home's path,
 * then the caller's folders, and stops at the first refusal. The held home is shared by all
 * threads under one lock: HoldProgramHome replaces it and HeldProgramHome hands out a copy.
 */
#include "engine/worker/OwnFoldersCheck.h"

#include <mutex>

#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"

namespace engine {

namespace {

std::mutex heldHomeLock;
platform::HeldFolder heldHome;  // guarded by heldHomeLock

std::string OwnFolderRefusalText(const std::string& notDone, const platform::Error& error) {
    return notDone + ": " + common::UnsafePrivateFolderText(error) + "; no se escribe nada a través de ella";
}

// The refusal for the folder at `folder`; empty when it may be used.
std::string RefusalFor(const std::string& notDone, const std::string& folder) {
    // without its trailing '/', which would follow a link at the folder's name
    const platform::Status own = platform::CheckPrivateFolder(common::RemoveBackslash(folder));
    // Only an error that IsUnsafePrivateFolder recognises becomes a refusal; any other failure
    // gives the same empty text as success.
    if (own || !platform::IsUnsafePrivateFolder(own.GetError()))
        return {};
    return OwnFolderRefusalText(notDone, own.GetError());
}

}  // namespace

std::string HeldFolderRefusal(const std::string& notDone, const platform::HeldFolder& folder) {
    if (!folder.IsOpen())
        return {};
    const platform::Status stands = folder.CheckStandsAtPath();
    return stands ? std::string() : OwnFolderRefusalText(notDone, stands.GetError());
}

std::string OwnFoldersRefusal(const std::string& notDone, const std::vector<std::string>& folders) {
    // The copy is checked after heldHomeLock has been released, so a slow folder check never
    // blocks HoldProgramHome. A home that is not open gives no text, and the path check below
    // still runs.
    if (std::string refusal = HeldFolderRefusal(notDone, HeldProgramHome()); !refusal.empty())
        return refusal;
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

void HoldProgramHome(platform::HeldFolder home) {
    std::lock_guard lock(heldHomeLock);
    heldHome = std::move(home);
}

platform::HeldFolder HeldProgramHome() {
    std::lock_guard lock(heldHomeLock);
    return heldHome;
}

}  // namespace engine
