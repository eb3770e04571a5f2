#pragma once
// The central directory of an archive being written, kept out of memory: each finished entry's
// central header is encoded at once (the bytes the close writes, in the same order) and appended
// to a spool, a memory buffer that past a threshold goes to an unlinked temporary file (mode 0600,
// in the archive's temporary folder, else in the system's). The writer's memory then stays the same for any number of entries but
// for an index of 8 bytes per entry; an archive of 200,000 entries kept its records in memory at
// about 300 bytes each.
//
// The temporary file holds names and sizes only (no data, no password). When it cannot be made or
// written (the temporary folder full or missing), the headers stay in memory from then on: no
// entry is lost for want of temporary space, and SpillError says what happened.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"
#include "platform/zip/ZipEntryRecord.h"

namespace platform::zip {

class ZipDirectorySpool {
public:
    static constexpr size_t kDefaultThreshold = size_t{1} << 20;

    // The headers go to the temporary file once threshold bytes wait in memory.
    explicit ZipDirectorySpool(size_t threshold = kDefaultThreshold);

    // Where the temporary file goes when it is made ("": the system's temporary folder, which is
    // also tried when this one fails).
    void SetFolder(const std::string& folder) { m_folder = folder; }

    void Append(ZipEntryRecord record);
    uint64_t Count() const { return m_offsets.size(); }
    // The record of an entry (index < Count()) as the reader would see it once the archive is
    // closed, with the CRC-32 of the data (which AE-2 entries do not store) and the name as it
    // was given. The last one comes from memory; an earlier one is read back and parsed, and a
    // temporary file that cannot be read throws CZipException fileError.
    ZipEntryRecord Entry(uint64_t index) const;
    // Forgets the last entry (Count() > 0).
    void DropLast();
    // Calls visit with each header in entry order, its bytes exactly as the close writes them;
    // stops where visit answers false. Reads the temporary file in large pieces.
    void ForEachHeader(const std::function<bool(uint64_t index, std::string_view header)>& visit) const;

    // Whether some headers went to the temporary file.
    bool Spilled() const { return m_spilled > 0; }
    // Why the headers stay in memory (unset while the temporary file serves).
    const Error& SpillError() const { return m_spillError; }

private:
    void Spill();
    bool OpenFile();
    uint64_t End() const { return m_spilled + m_buffer.size(); }
    uint64_t RecordEnd(uint64_t index) const { return index + 1 < m_offsets.size() ? m_offsets[index + 1] : End(); }
    void ReadFile(uint64_t offset, char* into, size_t size) const;

    size_t m_threshold;
    std::string m_folder;
    std::string m_fileFolder;  // where the file is
    // Each entry is the CRC-32 of its data (4 bytes) followed by its central header.
    std::vector<uint64_t> m_offsets;  // where each entry starts in the spool
    std::string m_buffer;             // the spool from m_spilled on
    uint64_t m_spilled = 0;           // bytes of the spool in the file
    UniqueFd m_file;
    bool m_memoryOnly = false;        // the file failed: everything from now on stays in m_buffer
    Error m_spillError;
    std::optional<ZipEntryRecord> m_last;  // the last entry's record, which callers read after each add
};

}  // namespace platform::zip
