/*
 * Wraps one library object and keeps, for each volume in its snapshot set, the id the library gave
 * and, once asked for, the folder of its snapshot. AddVolume and TranslatePath both reduce a path
 * to its volume through GetVolumePathName, which lets the second find the entry the first stored.
 * Library calls count as successful only when they return 1, and without an object the set
 * operations fail at once.
 */
#include "engine/shadowcopy/CZkShadowCopySession.h"

#include "common/FilesFolders.h"
#include "engine/shadowcopy/CZkShadowCopyLoader.h"
#include "platform/vss/Snapshots.h"

CZkShadowCopySession::CZkShadowCopySession(CZkShadowCopyLoader& loader) : m_loader(loader) {}

CZkShadowCopySession::~CZkShadowCopySession() {
    // The set goes first because it is released through the object, which Release then gives up.
    if (m_object) {
        ReleaseSnapshotSet();
        Release();
    }
}

bool CZkShadowCopySession::Create() {
    auto create = reinterpret_cast<CreateShadowCopyFunction>(m_loader.GetModule().Symbol(kCreateShadowCopyExport));
    if (!create)
        return false;
    try {
        return create(&m_object) == 1;
    } catch (...) {
        // The library promises no exception; one that escapes anyway fails the creation.
        return false;
    }
}

bool CZkShadowCopySession::Release() {
    if (!m_object)
        return true;
    auto release = reinterpret_cast<ReleaseShadowCopyFunction>(m_loader.GetModule().Symbol(kReleaseShadowCopyExport));
    if (!release)
        return false;
    try {
        return release(&m_object) == 1;
    } catch (...) {
        return false;
    }
}

bool CZkShadowCopySession::StartSnapshotSet() {
    // Cleared before the object is tested, so even a failed start leaves no entry of an earlier
    // set.
    m_volumes.clear();
    if (!m_object)
        return false;
    return m_object->StartSnapshotSet(&m_snapshotSetId) == 1;
}

bool CZkShadowCopySession::AddVolume(std::string path) {
    if (!m_object)
        return false;
    std::string volume;
    // The extra 1 is the terminating zero, so the longest volume accepted has kShadowCopyPathSize
    // - 1 bytes.
    if (!GetVolumePathName(path, volume) || volume.size() + 1 > static_cast<size_t>(kShadowCopyPathSize))
        return false;
    if (FindVolume(volume))
        return true;
    CZkShadowVolumeEntry entry;
    entry.volume = volume;
    if (m_object->AddToSnapshotSet(entry.volume.c_str(), &entry.snapshotId) != 1)
        return false;
    // Stored only once the library has accepted it, so a refused volume is never found by
    // TranslatePath.
    m_volumes.push_back(entry);
    return true;
}

bool CZkShadowCopySession::DoSnapshotSet() { return m_object && m_object->DoSnapshotSet() == 1; }

bool CZkShadowCopySession::TranslatePath(std::string path, std::string& mapped) {
    if (!m_object)
        return false;
    std::string volume;
    if (!GetVolumePathName(path, volume))
        return false;
    CZkShadowVolumeEntry* entry = FindVolume(volume);
    // The volume is a folder at or above the path by its text; anything else cannot be mapped.
    if (!entry || path.compare(0, volume.size(), volume) != 0)
        return false;
    if (!entry->deviceKnown) {
        std::string device(kShadowCopyPathSize, '\0');
        if (m_object->GetSnapshotDeviceObject(entry->snapshotId, device.data()) != 1)
            return false;
        device.resize(device.find('\0'));
        entry->device = device;
        entry->deviceKnown = true;
    }
    // With volume "/home/", device "/home/snap" and path "/home/docs/a.txt" the result is
    // "/home/snap/docs/a.txt"; the volume's own '/' is cut off with it, hence the one added.
    mapped = entry->device + "/" + path.substr(volume.size());
    return true;
}

bool CZkShadowCopySession::ReleaseSnapshotSet() { return m_object && m_object->ReleaseSnapshotSet() == 1; }

std::vector<std::string> CZkShadowCopySession::SnapshotsLeft() const {
    std::vector<std::string> left;
    // Entries outlive ReleaseSnapshotSet, since only StartSnapshotSet clears them, which is why
    // this can be asked afterwards.
    for (const CZkShadowVolumeEntry& entry : m_volumes)
        if (entry.deviceKnown && platform::vss::IsSubvolume(entry.device))
            left.push_back(entry.device);
    return left;
}

int CZkShadowCopySession::GetLastErrorText(int32_t* error, std::string& text) {
    if (!m_object)
        return 0;
    const int step = m_object->GetLastError(error);
    GetShadowCopyErrorText(step, text);
    return step;
}

bool CZkShadowCopySession::GetVolumePathName(std::string path, std::string& root) {
    if (platform::Result<std::string> volume = platform::vss::VolumePathName(path)) {
        root = *volume;
        return true;
    }
    return common::GetVolumeRootPath(path, root) && !root.empty();
}

// The pointer can go stale when AddVolume grows the list, so it must not be kept.
CZkShadowVolumeEntry* CZkShadowCopySession::FindVolume(const std::string& volume) {
    for (CZkShadowVolumeEntry& entry : m_volumes)
        if (entry.volume == volume)
            return &entry;
    return nullptr;
}
