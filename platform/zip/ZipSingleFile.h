#pragma once
// An archive held in one file: the volume sink and source used when the archive is not split.

#include <ctime>
#include <memory>
#include <string>
#include <vector>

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

class ZipSingleFileSource : public ZipVolumeSource {
public:
    // Opens the file for reading; throws CZipException fileError.
    explicit ZipSingleFileSource(const std::string& path);
    ~ZipSingleFileSource() override;

    uint64_t Size() const override { return m_size; }
    void ReadAt(uint64_t offset, uint8_t* data, size_t size) override;
    void WillRead(uint64_t offset, uint64_t size) override;
    bool ChangedSinceOpened() const override;

private:
    std::string m_path;
    UniqueFd m_fd;
    uint64_t m_size = 0;
    struct timespec m_written {};  // the last write the open saw
};

}  // namespace platform::zip
