#pragma once
// The shadow-copy library as the program loads it: once, by file name from the program's library
// folder, keeping it until the loader goes. The library build is chosen by the file systems it can
// snapshot; a root on any other file system is read live. Without a library (file missing or not
// loadable) runs go on without snapshots.

#include <memory>
#include <set>
#include <string>

#include "platform/core/SharedLibrary.h"

class CZkShadowCopySession;

class CZkShadowCopyLoader {
public:
    // The build for btrfs, the one file system here whose volumes can be snapshot.
    static constexpr const char* kBtrfsLibrary = "libQuentoShadowCopy_btrfs.so";

    // Loads `libraryFile` from `libraryFolder`; the library serves the volumes of `fileSystems`.
    explicit CZkShadowCopyLoader(const std::string& libraryFolder, const std::string& libraryFile = kBtrfsLibrary,
                                 std::set<std::string> fileSystems = {"btrfs"});
    virtual ~CZkShadowCopyLoader();
    CZkShadowCopyLoader(const CZkShadowCopyLoader&) = delete;
    CZkShadowCopyLoader& operator=(const CZkShadowCopyLoader&) = delete;

    // A new client of the library, owned by the caller; null when no library is loaded.
    std::unique_ptr<CZkShadowCopySession> CreateSession();
    // True when the loaded library can snapshot volumes of that file system ("btrfs").
    bool CanSnapshot(const std::string& fileSystem) const;

    bool IsLoaded() const { return m_module.IsOpen(); }
    platform::SharedLibrary& GetModule() { return m_module; }
    // Why no library is loaded.
    const platform::Error& GetError() const { return m_module.GetError(); }

private:
    platform::SharedLibrary m_module;
    std::set<std::string> m_fileSystems;
};

namespace engine {

// The program's loader: the one installed last, else one made on first use that loads the btrfs
// build from beside the program's executable (a build tree) or from the program's installed
// library folder (<libdir>/quentobackup).
std::shared_ptr<CZkShadowCopyLoader> GetShadowCopyLoader();
// The shell installs the loader at start-up; tests install one for their own library builds.
// Null goes back to the default.
void InstallShadowCopyLoader(std::shared_ptr<CZkShadowCopyLoader> loader);

}  // namespace engine
