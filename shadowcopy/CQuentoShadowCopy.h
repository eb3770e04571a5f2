#pragma once
// The shadow-copy library's one object and its two factories: what the program and the library
// share. The program loads the library at run time, binds only CreateQuentoShadowCopy and
// ReleaseQuentoShadowCopy by name and reaches everything else through the object's virtual
// operations, whose order below is part of that contract. No exception leaves the library: each
// operation answers 1 or 0, and GetLastError gives the step that failed and the system's error
// number (an errno value; 0 when the failure carried none).
//
// Calling order, one object per snapshot set: CreateQuentoShadowCopy, StartSnapshotSet,
// AddToSnapshotSet once per volume, DoSnapshotSet, GetSnapshotDeviceObject per volume,
// ReleaseSnapshotSet, ReleaseQuentoShadowCopy. One thread uses an object at a time.
//
// Volumes and device names are UTF-8 paths. A volume is the folder a snapshot is taken of, with a
// trailing '/' (platform/vss: the top of a btrfs subvolume); its device name is the folder where
// the snapshot can be read, up to kShadowCopyPathSize bytes with the terminating zero.

#include <array>
#include <cstdint>
#include <list>

#define QUENTO_SHADOWCOPY_API __attribute__((visibility("default")))

class CQuentoSnapshotSet;
class CWscWriterInfo;

// The id of a snapshot set or of one snapshot in it; all zero for none.
struct ShadowCopyId {
    std::array<uint8_t, 16> bytes{};
    bool IsNull() const { return bytes == std::array<uint8_t, 16>{}; }
    bool operator==(const ShadowCopyId&) const = default;
};

// The size of a device-name buffer, its terminating zero included (the system's longest path).
constexpr int kShadowCopyPathSize = 4096;

// Step codes of GetLastError, in the order the steps run. The steps of the writers (29 to 45) and
// the waits have nothing to fail on Linux, where no program registers as a writer and a snapshot is
// made in one call; their codes stay reserved.
namespace shadowcopy::step {
constexpr int32_t kNone = 0;
constexpr int32_t kUnexpected = -1;
constexpr int32_t kCreateComponents = 20;
constexpr int32_t kInitializeForBackup = 21;
constexpr int32_t kStartSnapshotSet = 22;
constexpr int32_t kAddToSnapshotSet = 23;
constexpr int32_t kDoSnapshotSet = 24;
constexpr int32_t kWaitSnapshots = 25;
constexpr int32_t kQuerySnapshots = 26;
constexpr int32_t kSnapshotsStatus = 27;
constexpr int32_t kGetSnapshotProperties = 28;
constexpr int32_t kGatherWriterMetadata = 29;
constexpr int32_t kAddComponent = 40;
constexpr int32_t kSetBackupState = 41;
constexpr int32_t kPrepareForBackup = 42;
}  // namespace shadowcopy::step

// The library frees the object (ReleaseQuentoShadowCopy); the program never deletes it.
// The virtual table is the contract with the program, slot by slot: a virtual destructor would add
// slots, so -Wnon-virtual-dtor is silenced for this class alone. The stand-in library keeps the
// fields it does not use: the layout is part of the contract.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wunused-private-field"
#endif
class QUENTO_SHADOWCOPY_API CQuentoShadowCopy {
public:
    CQuentoShadowCopy();
    // A copy would share the held snapshot set and free it twice.
    CQuentoShadowCopy(const CQuentoShadowCopy&) = delete;
    CQuentoShadowCopy& operator=(const CQuentoShadowCopy&) = delete;

    // Opens a snapshot set; its id goes to `setId` when that is not null. An object that still
    // holds a set releases it first.
    virtual int StartSnapshotSet(ShadowCopyId* setId);
    // Adds the volume (see above) to the set; the snapshot's id goes to `snapshotId` when not null.
    virtual int AddToSnapshotSet(const char* volume, ShadowCopyId* snapshotId);
    // Takes every added volume's snapshot; when one fails, those already taken are deleted.
    virtual int DoSnapshotSet();
    // The folder where the snapshot can be read, into `device` (kShadowCopyPathSize bytes).
    virtual int GetSnapshotDeviceObject(ShadowCopyId snapshotId, char* device);
    // Ends the set: its snapshots are deleted when DoSnapshotSet had taken them.
    virtual int ReleaseSnapshotSet();
    // The step of the last failure; its error number goes to `error` when that is not null.
    virtual int GetLastError(int32_t* error);

private:
    virtual void DeteleSnapShot(int abort, int deleteSet);
    void Record(int32_t step, int32_t error);

    CQuentoSnapshotSet* m_backupComponents;
    std::list<CWscWriterInfo>* m_writers;
    ShadowCopyId m_setId;
    uint8_t m_setCreated;
    int32_t m_lastStep;
    int32_t m_lastError;
};
#pragma GCC diagnostic pop

extern "C" {
// Makes a new object into *object; 0 (target unchanged) when it cannot be made.
QUENTO_SHADOWCOPY_API int CreateQuentoShadowCopy(CQuentoShadowCopy** object);
// Releases the set *object holds, frees the object and sets *object to null; 1 also when *object
// was null already.
QUENTO_SHADOWCOPY_API int ReleaseQuentoShadowCopy(CQuentoShadowCopy** object);
}

// The names the program looks the factories up by.
constexpr const char* kCreateShadowCopyExport = "CreateQuentoShadowCopy";
constexpr const char* kReleaseShadowCopyExport = "ReleaseQuentoShadowCopy";
using CreateShadowCopyFunction = int (*)(CQuentoShadowCopy**);
using ReleaseShadowCopyFunction = int (*)(CQuentoShadowCopy**);
