#pragma once
// The recorder on libburn (drives, burning, erasing) and libisofs (the image): an ISO 9660 image
// with Rock Ridge and Joliet names, level 3 so that parts above 4 GiB fit, written as one data
// track. A disc that stays open after a burn gets the next image as a new session that carries the
// earlier sessions' files.
//
// Besides real drives ("/dev/sr0") it takes libburn's file drives ("stdio:/path"): a regular file
// that stands for a random-access rewritable disc (its media type reads as DVD-RAM). libburn cannot
// blank such a drive, so it is never erasable.
//
// The drive is opened (and held exclusively) on first use and let go when the recorder goes.

#include "platform/burn/DiscDevices.h"
#include "platform/burn/DiscRecorder.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class LibburnRecorder final : public DiscRecorder {
public:
    // A recorder on the drive at `address`; `devices` is the device list it reports.
    LibburnRecorder(std::vector<DiscDevice> devices, std::string address);
    // Stops a running job (its completion still comes) and lets the drive go.
    ~LibburnRecorder() override;
    LibburnRecorder(const LibburnRecorder&) = delete;
    LibburnRecorder& operator=(const LibburnRecorder&) = delete;

    int DiscGetDeviceCount() override;
    std::string DiscGetDeviceName(int index) override;

    bool DiscIsReady() override;
    DiscMediaType DiscGetMediaType() override;
    uint32_t DiscGetCapacity() override;
    uint32_t DiscGetFreeSpace() override;
    bool DiscIsErasable() override;
    bool DiscGetMediumFlag() override;
    bool DiscStartStopUnit(bool eject) override;

    void DiscSetOption(int options) override;
    void DiscSetWriteOption(int option) override;

    void DiscImageReset() override;
    bool DiscImageAddFolder(int parent, const std::string& path) override;
    bool DiscImageAddFile(const std::string& folder, const std::string& source, const std::string& name) override;
    void DiscSetFinalize(bool finalize) override;
    bool DiscImageLayout() override;

    bool DiscStartBurn(Completion done) override;
    bool DiscStartErase(bool quick, Completion done) override;
    void DiscAbort() override;

    uint32_t DiscGetTotalSectors() override;
    uint32_t DiscGetWrittenSectors() override;
    uint32_t DiscGetImageTotal() override;
    uint32_t DiscGetImageDone() override;
    uint32_t DiscGetDeviceTotal() override;
    uint32_t DiscGetDeviceDone() override;

    int DiscTakeLastError() override;
    // What the libraries said about the last failure (for logs and test reports).
    std::string LastErrorDetail() const;

    class State;  // the drive, the image and the job, shared with the kit's thread

private:
    std::vector<DiscDevice> m_devices;
    std::shared_ptr<State> m_state;
};

}  // namespace platform
