#pragma once
// The recording kit as the program sees it: one recorder (a CD/DVD writer) per backup run, the
// disc in it, an image built from files, and two jobs that run on the kit's own thread, burning
// and erasing.
//
// Contract every recorder keeps (the burn and erase dialogs rely on it):
// - DiscStartBurn and DiscStartErase return at once. When one returns true, the completion is
//   called exactly once, on the kit's thread, when the job ends: after success, after a failure
//   and after DiscAbort. When it returns false (another job runs), the completion is never called.
// - The six progress counters may be read from any thread while a job runs; they are the kit's
//   own values, read without a lock.
// - Everything else is called from one thread at a time (the thread that shows the dialog). A
//   query made while a job runs answers as for a drive that is busy (not ready, nothing known).
// - After a failure, DiscTakeLastError gives its code once: a kit code (BurnKitError) or a SCSI
//   sense code ASC x 256 + ASCQ reported by the drive.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The kit's own error codes; codes above them are SCSI sense codes (ASC x 256 + ASCQ).
enum class BurnKitError : int {
    None = 0,
    DriveUnusable = 1,  // the recorder cannot be opened: missing, or held by another program
    NoWritableDisc = 2, // no disc, or a disc that cannot be written (or erased) as asked
    ImageFailed = 3,    // the image could not be built from the files
    NoSpace = 4,        // the image does not fit in the disc's free space
    JobFailed = 5,      // the job was stopped, or failed without a reason from the drive
};

// The media type codes of the program (GetMediaTypeName names them).
enum class DiscMediaType : uint8_t {
    Unknown = 0,  // no disc, or a kind the program does not know
    CdRom = 1,
    CdR = 2,
    CdRw = 3,
    DvdRom = 4,
    DvdR = 5,
    DvdRam = 6,
    DvdRwRestricted = 7,
    DvdRwSequential = 8,
    DvdRwDualLayer = 9,
    DvdPlusRw = 10,
    DvdPlusR = 11,
    DvdPlusRDualLayer = 12,
    DdCdRom = 15,
    DdCdR = 16,
    DdCdRw = 17,
};

// The media type code of an MMC profile number as drives report it (0xffff is a file standing for
// a disc, which behaves like DVD-RAM).
DiscMediaType MediaTypeFromProfile(int profile);

class DiscRecorder {
public:
    // Called once when a job ends; `failed` is false only after a job that did all it was asked.
    using Completion = std::function<void(bool failed)>;

    // Options of DiscSetOption.
    static constexpr int kEjectWhenDone = 0x1;  // eject the disc once the job has ended
    // Options of DiscSetWriteOption.
    static constexpr int kWriteSimulate = 0;  // the drive goes through the motions, nothing is written
    static constexpr int kWriteReal = 1;

    virtual ~DiscRecorder() = default;

    // The device list: every recorder of this machine, by number.
    virtual int DiscGetDeviceCount() = 0;
    // The description of recorder `index` ("vendor product"); empty outside the list.
    virtual std::string DiscGetDeviceName(int index) = 0;

    // True when the recorder can be used and holds a disc.
    virtual bool DiscIsReady() = 0;
    virtual DiscMediaType DiscGetMediaType() = 0;
    // The disc's size and its free space, in 2048-byte blocks; 0 when unknown.
    virtual uint32_t DiscGetCapacity() = 0;
    virtual uint32_t DiscGetFreeSpace() = 0;
    // True when the disc holds data that an erase can remove (a written rewritable disc).
    virtual bool DiscIsErasable() = 0;
    // True when the disc holds earlier sessions and stays open for more (a new image then
    // carries their files, see DiscImageAddFolder).
    virtual bool DiscGetMediumFlag() = 0;
    // Ejects the disc (`eject`), or loads it. False when the drive refuses.
    virtual bool DiscStartStopUnit(bool eject) = 0;

    virtual void DiscSetOption(int options) = 0;
    virtual void DiscSetWriteOption(int option) = 0;

    // Image building: reset, folders and files, finalize flag, layout; then DiscStartBurn.
    virtual void DiscImageReset() = 0;
    // Takes folder `path` of the disc's last session, with everything in it, into the image under
    // `parent` (0 is the image's root; "/" or "\" the disc's root). True when there was nothing to
    // take (a blank disc).
    virtual bool DiscImageAddFolder(int parent, const std::string& path) = 0;
    // Adds the file `source` to the image folder `folder` ("/" or "\" for the root) under `name`.
    // False (DiscTakeLastError tells why) when the file cannot be read or the name is taken.
    virtual bool DiscImageAddFile(const std::string& folder, const std::string& source, const std::string& name) = 0;
    // True: the disc is closed after this burn; false: it stays open for another session.
    virtual void DiscSetFinalize(bool finalize) = 0;
    // Lays the image out; its size is then DiscGetTotalSectors. False when it cannot be built.
    virtual bool DiscImageLayout() = 0;

    virtual bool DiscStartBurn(Completion done) = 0;
    // A quick erase blanks the disc's table of contents only; a full erase every block.
    virtual bool DiscStartErase(bool quick, Completion done) = 0;
    // Asks the running job to stop; its completion follows (with failed set).
    virtual void DiscAbort() = 0;

    // Progress of the running burn: sectors of the image and sectors written, the kit's image
    // buffer (size and fill) and the drive's buffer (size and fill).
    virtual uint32_t DiscGetTotalSectors() = 0;
    virtual uint32_t DiscGetWrittenSectors() = 0;
    virtual uint32_t DiscGetImageTotal() = 0;
    virtual uint32_t DiscGetImageDone() = 0;
    virtual uint32_t DiscGetDeviceTotal() = 0;
    virtual uint32_t DiscGetDeviceDone() = 0;

    // The code of the last failure, then 0 until the next one.
    virtual int DiscTakeLastError() = 0;
};

}  // namespace platform
