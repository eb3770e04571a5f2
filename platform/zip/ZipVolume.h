#pragma once
// The bottom of the stream stack: where the archive's bytes are stored. A writer sees the
// archive as a sequence of volumes (one file, or the parts of a split or spanned archive)
// and records every header's position as a volume number and an offset in that volume.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/core/Error.h"
#include "platform/zip/ZipStream.h"

namespace platform::zip {

class ZipVolumeSink : public ZipOutStream {
public:
    // Offset of the next byte in the current volume, and that volume's number (0 first).
    virtual uint64_t Position() const = 0;
    virtual uint32_t VolumeNumber() const = 0;
    // Whether bytes already written to the current volume can be rewritten and cut off
    // again (a local header patched once the sizes are known; an entry rolled back).
    virtual bool CanRewrite() const = 0;
    // Whether an entry may continue in a later volume, whose headers can then no longer be
    // patched: entries get data descriptors.
    virtual bool MayChangeVolume() const { return false; }
    // The next size bytes form one record that must not be cut by a volume change: a new
    // volume is started when they do not fit the current one.
    virtual void KeepTogether(size_t /*size*/) {}
    virtual void PatchAt(uint64_t position, const uint8_t* data, size_t size) = 0;
    virtual void TruncateTo(uint64_t position) = 0;
    // Starts putting what was written so far on the disk, behind the writer, where the sink can;
    // Close still flushes the whole.
    virtual void FlushBehind() {}
    // Flushes and closes; the archive is complete.
    virtual void Close() = 0;
    // The volumes from the next one on, and the archive's own name, go to `path` (the same archive
    // on a disk now mounted elsewhere). Only sinks that change volumes can.
    virtual void MoveArchive(const std::string& path);
    // Closes without further writes after a failure, writing out what it still holds where
    // it can; never throws, and gives what kept it from writing that out.
    virtual Error Abandon() noexcept = 0;
};

// The archive's bytes as volumes, one of them current. A one-file archive has volume 0 only.
class ZipVolumeSource {
public:
    virtual ~ZipVolumeSource() = default;
    // Size and bytes of the current volume, which is the last one after opening.
    virtual uint64_t Size() const = 0;
    // Reads exactly size bytes at offset or throws CZipException (badZipFile past the end).
    virtual void ReadAt(uint64_t offset, uint8_t* data, size_t size) = 0;
    virtual uint32_t VolumeNumber() const { return 0; }
    virtual uint32_t LastVolume() const { return 0; }
    // Told the number of the volume opened first, from its end record. The default refuses
    // archives in volumes (CZipException unsupported).
    virtual void SetLastVolume(uint32_t volume);
    // Makes volume current, asking for it when it is not at hand; throws CZipException
    // (badZipFile for a number past the last, aborted when the volume is refused).
    virtual void SelectVolume(uint32_t volume);
    // A reader of the same archive for a helper thread, or null. Only an archive in one file has
    // them: its reads keep no position (pread), so readers on several threads never meet, while
    // the volume changes (and questions) of an archive in volumes belong to one thread.
    virtual std::unique_ptr<ZipVolumeSource> HelperReader() { return nullptr; }
    // Tells the system that these bytes of the current volume are about to be read, so that it
    // reads them in ahead of the reads that need them; a hint, which a source may ignore.
    virtual void WillRead(uint64_t /*offset*/, uint64_t /*size*/) {}
    // Whether a file of the archive was written to, cut or replaced since the source opened it, or
    // saw it at the archive's open (a volume read later): what was read of it, or is read of it now,
    // may no longer agree with the directory read then. Tells by what the system keeps of each
    // file (a stat each, no read).
    virtual bool ChangedSinceOpened() const { return false; }
};

// A place in the archive: volume and offset in it.
struct ZipPosition {
    uint32_t volume = 0;
    uint64_t offset = 0;
};

// Reads forward from a position, going on at the start of the next volume where one ends.
class ZipVolumeCursor {
public:
    ZipVolumeCursor(ZipVolumeSource& source, ZipPosition at) : m_source(source), m_at(at) {}
    // Exactly size bytes; throws CZipException badZipFile past the end of the last volume.
    void Read(uint8_t* data, size_t size);
    void Skip(uint64_t size);
    ZipPosition At() const { return m_at; }

private:
    // Bytes readable in the current volume from here, moving to the next volume when none are.
    uint64_t Available();

    ZipVolumeSource& m_source;
    ZipPosition m_at;
};

// Reads a byte range of the archive as a stream, in buffers.
class ZipRangeInStream : public ZipInStream {
public:
    // `ahead`: the range's first bytes, read already (kept by the caller while this reads), which
    // lie in start's volume.
    ZipRangeInStream(ZipVolumeSource& source, ZipPosition start, uint64_t length,
                     std::span<const uint8_t> ahead = {});
    size_t Read(uint8_t* data, size_t size) override;

private:
    std::span<const uint8_t> m_ahead;
    ZipVolumeCursor m_cursor;
    uint64_t m_remaining;  // after m_ahead
};

}  // namespace platform::zip
