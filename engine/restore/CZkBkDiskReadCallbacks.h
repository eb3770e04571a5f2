#pragma once
// The archive layer's two callbacks of a restore: progress goes to the total sink (and a stop
// there stops the layer), and a volume not at hand is asked for on the disk it lies on.

#include <cstdint>
#include <string>

#include "platform/zip/ArchiveCallback.h"

class CZkBkDiskReadThread;
class CZkBkDiskReadTotalSink;

class CZkBkDiskReadCallback : public platform::ArchiveActionCallback {
public:
    explicit CZkBkDiskReadCallback(CZkBkDiskReadTotalSink& sink) : m_sink(sink) {}

    void OnBegin(uint64_t total) override;
    bool OnProgress(uint64_t amount) override;
    void CallbackEnd() override;
    // Every 4 buffers (256 KiB): the bars move within a large file, not only at its end.
    int ZipProgressStep() override;

private:
    CZkBkDiskReadTotalSink& m_sink;
};

class CZkBkDiskReadSpanCallback : public platform::ArchiveVolumeCallback {
public:
    explicit CZkBkDiskReadSpanCallback(CZkBkDiskReadThread& owner) : m_owner(owner) {}

    // The archive being read and the number of its last volume (0 first), once its directory
    // is known; until then every volume is looked for as a split volume.
    void SetArchive(const std::string& path, uint32_t lastVolume);

    // The file of the volume asked for: the archive itself for the last one, else its split
    // volume beside it. Unless a split volume is there now, the user is asked for the disk; OK
    // lets the layer look again (a spanned disk shows every volume under the archive's own name,
    // and the layer asks again while the disk holds another volume), Cancel refuses.
    bool OnVolume(uint64_t value) override;

    std::string VolumePath(uint32_t needed) const;

private:
    CZkBkDiskReadThread& m_owner;
    std::string m_path;
    uint64_t m_lastVolume = UINT32_MAX;
};
