#pragma once
// An archive held in one file: the volume sink and source used when the archive is not split.

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/core/FileVersion.h"
#include "platform/core/FlushBehind.h"
#include "platform/core/UniqueFd.h"
#include "platform/zip/ZipVolume.h"

namespace platform::zip {

class ZipSingleFileSink : public ZipVolumeSink {
public:
    // Creates (or empties) the file; throws CZipException fileError.
    explicit ZipSingleFileSink(const std::string& path);
    ~ZipSingleFileSink() override;

    void Write(const uint8_t* data, size_t size) override;
    void Finish() override {}
    uint64_t Position() const override { return m_flushed + m_buffer.size(); }
    uint32_t VolumeNumber() const override { return 0; }
    bool CanRewrite() const override { return true; }
    void PatchAt(uint64_t position, const uint8_t* data, size_t size) override;
    void TruncateTo(uint64_t position) override;
    void FlushBehind() override;
    void Close() override;
    Error Abandon() noexcept override;

private:
    void Flush();
    // Each part of the file is flushed behind as it is written, so that the close's flush waits
    // only for the last one.
    void FlushBehindSoFar();
    void RequestFlushBehind();

    std::string m_path;
    UniqueFd m_fd;
    uint64_t m_flushed = 0;    // bytes already in the file
    uint64_t m_behind = 0;     // bytes before this flushed behind, or being flushed
    std::vector<uint8_t> m_buffer;
    std::unique_ptr<platform::FlushBehind> m_flushBehind;  // made at the first part
};

// Which file a reader found at a volume's name, and that file's version then. A file written to, cut
// or replaced since shows another: its status-change time and its inode cannot be put back as its
// size and last write can.
struct ZipFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    FileVersion version;

    static ZipFileStamp Of(const struct stat& info);
    // Whether `now` is that file at that version. withDevice false leaves the device out: a disk
    // taken out and put back may come back under another device number.
    bool Same(const ZipFileStamp& now, bool withDevice = true) const;
};

class ZipSingleFileSource : public ZipVolumeSource {
public:
    // Opens the file for reading; throws CZipException fileError.
    explicit ZipSingleFileSource(const std::string& path);
    ~ZipSingleFileSource() override;

    uint64_t Size() const override { return m_opened.version.size; }
    void ReadAt(uint64_t offset, uint8_t* data, size_t size) override;
    void WillRead(uint64_t offset, uint64_t size) override;
    bool ChangedSinceOpened() const override { return ChangedSince(m_opened); }
    // The open file as the open saw it.
    const ZipFileStamp& Opened() const { return m_opened; }
    // Whether the open file is no longer the file stamped `then` at that version (one stat).
    bool ChangedSince(const ZipFileStamp& then, bool withDevice = true) const;

private:
    std::string m_path;
    UniqueFd m_fd;
    ZipFileStamp m_opened;
};

}  // namespace platform::zip
