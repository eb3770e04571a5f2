/*
 * Hands the archive layer's request for a new volume to the target writer, and lets the layer go
 * on only when the writer answers 1.
 */
#include "engine/run/CZkBkZipVolumeCallback.h"

#include "engine/run/CZkBkTargetWriter.h"

bool CZkBkZipVolumeCallback::OnVolume(uint64_t value) {
    if (m_code != platform::ArchiveVolumeCode::forReading && m_code != platform::ArchiveVolumeCode::forWriting)
        return false;
    if (value == UINT64_MAX)
        return true;
    if (!m_writer)
        return false;  // nobody would place the volume just finished
    int32_t answer = 0;
    m_writer->OnNextDisk(static_cast<int32_t>(m_uVolumeNeeded), answer, m_movedArchivePath);
    return answer == 1;
}
