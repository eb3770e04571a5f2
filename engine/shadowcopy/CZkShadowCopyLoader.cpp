/*
 * Opens one shadow-copy library for as long as the loader lives and hands out sessions that call
 * into it. The process-wide loader comes from an installed service, which builds the default one
 * from whichever folder DefaultLibraryFolder picks.
 */
#include "engine/shadowcopy/CZkShadowCopyLoader.h"

#include <mutex>

#include "engine/shadowcopy/CZkShadowCopySession.h"
#include "platform/core/FileSystem.h"
#include "platform/core/InstalledService.h"
#include "platform/core/Processes.h"
#include "platform/core/TextParts.h"

CZkShadowCopyLoader::CZkShadowCopyLoader(const std::string& libraryFolder, const std::string& libraryFile,
                                         std::set<std::string> fileSystems)
    : m_fileSystems(std::move(fileSystems)) {
    // The result is not looked at here: CreateSession and CanSnapshot ask IsOpen, so a failed load
    // leaves a loader that answers null and false.
    m_module.Open(libraryFolder + "/" + libraryFile);
}

CZkShadowCopyLoader::~CZkShadowCopyLoader() = default;

std::unique_ptr<CZkShadowCopySession> CZkShadowCopyLoader::CreateSession() {
    if (!m_module.IsOpen())
        return nullptr;
    return std::make_unique<CZkShadowCopySession>(*this);
}

bool CZkShadowCopyLoader::CanSnapshot(const std::string& fileSystem) const {
    return m_module.IsOpen() && m_fileSystems.count(fileSystem) > 0;
}

namespace engine {

namespace {

// Beside the program in a build tree; the program's own library folder once installed.
std::string DefaultLibraryFolder() {
    const std::string beside = platform::FolderOf(platform::ProcessExePath(platform::CurrentProcessId()));
    // Only the btrfs build is looked for, so a folder without it falls through to the installed
    // one.
    if (platform::PathExists(beside + "/" + CZkShadowCopyLoader::kBtrfsLibrary))
        return beside;
    return QB_SHADOWCOPY_LIBRARY_DIR;
}

platform::InstalledService<CZkShadowCopyLoader> g_loader(
    [] { return std::make_shared<CZkShadowCopyLoader>(DefaultLibraryFolder()); });

}  // namespace

std::shared_ptr<CZkShadowCopyLoader> GetShadowCopyLoader() { return g_loader.Current(); }

void InstallShadowCopyLoader(std::shared_ptr<CZkShadowCopyLoader> loader) { g_loader.Install(std::move(loader)); }

}  // namespace engine
