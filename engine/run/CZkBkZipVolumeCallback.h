#pragma once
// The archive layer's volume callback of a backup run: every new volume of a split or spanned
// archive goes to the run's target writer, which places the part just finished and, when the disk
// is full, asks for the next one.

#include <cstdint>

#include "platform/zip/ArchiveCallback.h"

class CZkBackupThread;

class CZkBkZipVolumeCallback : public platform::ArchiveVolumeCallback {
public:
    void SetRun(CZkBackupThread* run) { m_run = run; }

    // True when the layer may go on with volume m_uVolumeNeeded.
    bool OnVolume(uint64_t value) override;

private:
    CZkBackupThread* m_run = nullptr;
};
