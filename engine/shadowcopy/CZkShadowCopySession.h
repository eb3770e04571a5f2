#pragma once
// A run's client of the shadow-copy library: one library object, one snapshot set, one entry per
// volume added to it, and the paths of the run's roots mapped into the snapshots. Its calls go
// through the library's two factories and the object's operations only; nothing the library does
// can throw through here. One run thread uses a session; its loader must outlive it.
//
// Calling order: Create, StartSnapshotSet, AddVolume per root, DoSnapshotSet, TranslatePath per
// root; at the end ReleaseSnapshotSet and Release (the destructor does both when still due).
// After a failed step, GetLastErrorText tells the library's step and error number.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/shadowcopy/CZkShadowVolumeEntry.h"
#include "shadowcopy/CQuentoShadowCopy.h"

class CZkShadowCopyLoader;

class CZkShadowCopySession {
public:
    explicit CZkShadowCopySession(CZkShadowCopyLoader& loader);
    virtual ~CZkShadowCopySession();
    CZkShadowCopySession(const CZkShadowCopySession&) = delete;
    CZkShadowCopySession& operator=(const CZkShadowCopySession&) = delete;

    // Makes the library's object; false when the factory is missing or refuses.
    bool Create();
    // Frees the library's object; true also when none is held.
    bool Release();
    // Opens a new snapshot set (the volume list starts empty).
    bool StartSnapshotSet();
    // Adds the volume that holds the path; a volume already in the set gives true at once.
    bool AddVolume(std::string path);
    bool DoSnapshotSet();
    // The path inside the snapshot of its volume: the volume's snapshot folder, '/', and the rest
    // of the path after the volume. False when the path's volume is not in the set or the library
    // cannot tell where its snapshot is (it is asked once per volume).
    bool TranslatePath(std::string path, std::string& mapped);
    bool ReleaseSnapshotSet();
    // The snapshot folders this session learned of (TranslatePath) that are still there: after
    // ReleaseSnapshotSet, those the library could not delete.
    std::vector<std::string> SnapshotsLeft() const;
    // The library's last step code (0 without an object: then nothing is written), its error
    // number into `error` and the step's text into `text`.
    int GetLastErrorText(int32_t* error, std::string& text);

    // The volume that holds a path, ending with '/': the mount or btrfs subvolume nearest above
    // it, else the mount point that holds it.
    static bool GetVolumePathName(std::string path, std::string& root);

    bool HasObject() const { return m_object != nullptr; }
    const ShadowCopyId& GetSnapshotSetId() const { return m_snapshotSetId; }
    const std::vector<CZkShadowVolumeEntry>& GetVolumes() const { return m_volumes; }

private:
    CZkShadowVolumeEntry* FindVolume(const std::string& volume);

    CZkShadowCopyLoader& m_loader;
    CQuentoShadowCopy* m_object = nullptr;
    ShadowCopyId m_snapshotSetId;
    std::vector<CZkShadowVolumeEntry> m_volumes;
};

// The text of a library step code: empty for a code the table does not know, "NA" for one whose
// text is not stored, "NF" when the stored texts cannot be read.
void GetShadowCopyErrorText(int step, std::string& text);
