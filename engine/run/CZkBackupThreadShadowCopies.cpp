#include "engine/run/CZkBackupThread.h"

#include <cerrno>

#include "common/FilesFolders.h"
#include "common/FormatText.h"
#include "common/PathText.h"
#include "common/ProcessList.h"
#include "common/SystemInfo.h"
#include "common/TimeSizeSystem.h"
#include "engine/shadowcopy/CZkShadowCopyLoader.h"
#include "engine/shadowcopy/CZkShadowCopySession.h"
#include "platform/core/Drives.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CZkBkRootPathMap.h"

// Every failure here is logged and the run goes on reading live files: without a snapshot set at
// all, or for one root without its mapping.
CZkBkRootSources CZkBackupThread::TakeShadowCopies() {
    CZkBkRootSources sources = LiveRootSources();
    if (!m_request.project->bEnableLocked || common::IsWow64ProcessDyn())
        return sources;
    CZkBkRootPathMap map;
    TakeSnapshotSet(map);
    for (CZkBkRootSource& source : sources) {
        std::string mappedPath;
        uint8_t mapped = 0;
        if (map.FindByRoot(source.root, mappedPath, mapped) && mapped != 0) {
            source.base = common::AddBackslash(mappedPath);
            source.snapshot = true;
        }
    }
    return sources;
}

CZkBkRootSources CZkBackupThread::LiveRootSources() const {
    CZkBkRootSources sources;
    for (int i = 0; i < m_request.project->GetRootCount(); ++i) {
        const CBkRootItem* root = m_request.project->GetRoot(i);
        sources.push_back({root, common::AddBackslash(root->GetRootPath())});
    }
    return sources;
}

void CZkBackupThread::TakeSnapshotSet(CZkBkRootPathMap& map) {
    LogShadowCopy(kLogDetail, "VSS (Volume Shadow Copy Service) - Enabled");

    m_shadowCopyLoader = engine::GetShadowCopyLoader();
    m_shadowCopySession = m_shadowCopyLoader->CreateSession();
    if (!m_shadowCopySession) {
        LogShadowCopy(kLogError, "VSS: Cannot create Shadow Copy Manager.");
        return;
    }
    if (!m_shadowCopySession->Create()) {
        LogShadowCopy(kLogError, "VSS: Cannot initialize SnapShot. " + ShadowCopyErrorText());
        DeleteShadowCopySession();
        return;
    }
    if (!m_shadowCopySession->StartSnapshotSet()) {
        LogShadowCopy(kLogError, "VSS: Cannot start SnapShot. " + ShadowCopyErrorText());
        DeleteShadowCopySession();
        return;
    }
    LogShadowCopy(kLogGeneral, "VSS - SnapShot started");

    const bool anyPossible = AddShadowCopyVolumes(map);
    if (map.GetCount() == 0) {
        // Roots where no snapshot can be taken are the usual case, said already; a snapshot that
        // could have been taken and was not is worth a warning.
        if (anyPossible)
            LogShadowCopy(kLogWarning, "VSS - SnapShot empty");
        DeleteShadowCopySession();
        return;
    }
    if (!m_shadowCopySession->DoSnapshotSet()) {
        LogShadowCopy(kLogError, "VSS - SnapShot failed. " + ShadowCopyErrorText());
        DeleteShadowCopySession();
        return;
    }
    LogShadowCopy(kLogGeneral, "VSS - SnapShot complete");
    MapShadowCopyRoots(map);
}

bool CZkBackupThread::AddShadowCopyVolumes(CZkBkRootPathMap& map) {
    bool anyPossible = false;
    std::string notPossible;  // "ext4 [/root/], tmpfs [/other/]"
    const auto readDirectly = [&notPossible](const std::string& fileSystem, const std::string& path) {
        notPossible += (notPossible.empty() ? "" : ", ") + (fileSystem.empty() ? std::string("?") : fileSystem) + " [" +
                       path + "]";
    };
    for (int i = 0; i < m_request.project->GetRootCount(); ++i) {
        const CBkRootItem* root = m_request.project->GetRoot(i);
        const std::string path = common::AddBackslash(root->GetRootPath());
        std::string volumeRoot;
        uint8_t isUnc = 0;
        if (!common::GetVolumeRootPath(path, volumeRoot, nullptr, &isUnc) || volumeRoot.empty() || isUnc)
            continue;
        // Network shares, removable and USB disks, and file systems that cannot take snapshots
        // (ext4, xfs, tmpfs...) are read live.
        if (platform::GetDriveType(volumeRoot) != platform::DriveType::Fixed || common::IsUsbDrive(volumeRoot)) {
            std::string fileSystem;
            common::IsNtfsLikeVolume(volumeRoot, &fileSystem);
            readDirectly(fileSystem, path);
            continue;
        }
        if (!common::IsValidPath(path, true)) {
            LogShadowCopy(kLogError, "Cannot open root folder [" + path + "]");
            continue;
        }
        std::string fileSystem;
        common::IsNtfsLikeVolume(path, &fileSystem);
        if (!m_shadowCopyLoader->CanSnapshot(fileSystem)) {
            readDirectly(fileSystem, path);
            continue;
        }
        if (m_shadowCopySession->AddVolume(path)) {
            anyPossible = true;
            map.AddRoot(root);
            LogShadowCopy(kLogGeneral, "VSS - added root folder [" + path + "]");
            continue;
        }
        int32_t error = 0;
        std::string text;
        m_shadowCopySession->GetLastErrorText(&error, text);
        // A volume of a file system that takes snapshots, but not one this user could delete
        // again (an ordinary user's btrfs without user_subvol_rm_allowed), is read live like ext4.
        if (error == EOPNOTSUPP) {
            readDirectly(fileSystem, path);
            continue;
        }
        anyPossible = true;
        LogShadowCopy(kLogError, "VSS - failed add root folder. " + ShadowCopyErrorText() + ", [" + path + "]");
    }
    if (!notPossible.empty())
        LogShadowCopy(kLogGeneral, "VSS - no snapshots possible on " + notPossible + ": files read directly");
    return anyPossible;
}

void CZkBackupThread::MapShadowCopyRoots(CZkBkRootPathMap& map) {
    for (int i = 0; i < m_request.project->GetRootCount(); ++i) {
        const CBkRootItem* root = m_request.project->GetRoot(i);
        std::string mappedPath;
        uint8_t mapped = 0;
        if (!map.FindByRoot(root, mappedPath, mapped))
            continue;
        const std::string path = common::AddBackslash(root->GetRootPath());
        if (m_shadowCopySession->TranslatePath(path, mappedPath)) {
            mappedPath = common::AddBackslash(mappedPath);
            map.SetMappedPath(root, mappedPath);
            LogShadowCopy(kLogGeneral, "VSS - Success mapping. From [" + path + "]");
            LogShadowCopy(kLogGeneral, "VSS - Success mapping. To [" + mappedPath + "]");
        } else {
            LogShadowCopy(kLogError, "VSS - Failed mapping. " + ShadowCopyErrorText() + ", Folder [" + path + "]");
        }
    }
}

void CZkBackupThread::ReleaseShadowCopies() {
    if (m_shadowCopySession) {
        m_shadowCopySession->ReleaseSnapshotSet();
        // The library cannot say that a delete failed; a snapshot left behind holds disk space
        // until the user deletes it.
        for (const std::string& left : m_shadowCopySession->SnapshotsLeft())
            LogShadowCopy(kLogWarning, "VSS - snapshot not deleted [" + left + "]");
        m_shadowCopySession->Release();
    }
    DeleteShadowCopySession();
}

void CZkBackupThread::DeleteShadowCopySession() {
    // The session's own release cannot throw: a set it still holds is released on the way.
    m_shadowCopySession.reset();
    m_shadowCopyLoader.reset();
}

std::string CZkBackupThread::ShadowCopyErrorText() {
    int32_t error = 0;
    std::string text;
    const int step = m_shadowCopySession ? m_shadowCopySession->GetLastErrorText(&error, text) : 0;
    return common::FormatText("HResult=%x, Error(%d)=", static_cast<unsigned>(error), step) + text;
}

void CZkBackupThread::LogShadowCopy(int level, const std::string& message) {
    Log(level, message);
    FlushLog();
}
