#pragma once
// The snapshot set as the library keeps it: each added volume with its snapshot's id and folder,
// and whether the snapshot exists. Failures come back as platform errors; the shadow-copy object
// turns them into its step codes.

#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "shadowcopy/CQuentoShadowCopy.h"

class CWscWriterInfo;
class CWscComponentInfo;

class CQuentoSnapshotSet {
public:
    // A new set with a fresh id.
    CQuentoSnapshotSet();
    // No snapshot outlives its set, whatever ended it.
    ~CQuentoSnapshotSet();
    CQuentoSnapshotSet(const CQuentoSnapshotSet&) = delete;
    CQuentoSnapshotSet& operator=(const CQuentoSnapshotSet&) = delete;
    const ShadowCopyId& GetId() const { return m_id; }

    // Checks that a snapshot can be taken of the volume and gives its snapshot a fresh id. A
    // volume already in the set gives the id it has.
    platform::Status AddVolume(const std::string& volume, ShadowCopyId& snapshotId);
    // A writer's component to be backed up with the set; no program is a writer on Linux, so
    // nothing ever arrives here.
    void AddComponent(const CWscWriterInfo& writer, const CWscComponentInfo& component);
    // Takes the snapshot of every volume not taken yet; stops at the first failure and keeps what
    // it took, for DeleteSnapshots.
    platform::Status TakeSnapshots();
    // The folder of a taken snapshot.
    platform::Result<std::string> GetSnapshotFolder(const ShadowCopyId& snapshotId) const;
    // Deletes every snapshot taken; a snapshot that cannot be deleted stays listed.
    void DeleteSnapshots();

    static ShadowCopyId NewId();

private:
    struct Volume {
        std::string volume;
        ShadowCopyId id;
        std::string folder;
        bool taken = false;
    };

    ShadowCopyId m_id;
    std::vector<Volume> m_volumes;
    int m_components = 0;
};
