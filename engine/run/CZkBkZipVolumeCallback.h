#pragma once
// The archive layer's volume callback of a backup run: every new volume of a split or spanned
// archive goes to the run's target writer, which places the part just finished and, when the disk
// is full, asks for the next one (and says where the archive lies on it).

#include <cstdint>

#include "platform/zip/ArchiveCallback.h"

class CZkBkTargetWriter;

class CZkBkZipVolumeCallback : public platform::ArchiveVolumeCallback {
public:
    void SetWriter(CZkBkTargetWriter* writer) { m_writer = writer; }

    // True when the layer may go on with volume m_uVolumeNeeded.
    bool OnVolume(uint64_t value) override;

private:
    CZkBkTargetWriter* m_writer = nullptr;
};
