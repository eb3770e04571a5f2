#pragma once
// The lines of a catalogue file, read a block at a time from a given place. A line ends at CR LF, LF
// or a lone CR, as the settings reader (CIniFile) ends them. Only the block being read is held, and
// the line that crosses into it: a catalogue of a million files is never held whole.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace platform {
class FileReader;
}

class CatalogueLineReader {
public:
    static constexpr size_t kBlockSize = 64 * 1024;

    // Reads `file` from `offset` on, where line number `lineNumber` begins, `blockSize` bytes at a time.
    CatalogueLineReader(platform::FileReader& file, uint64_t offset, int64_t lineNumber, size_t blockSize = kBlockSize);
    CatalogueLineReader(const CatalogueLineReader&) = delete;
    CatalogueLineReader& operator=(const CatalogueLineReader&) = delete;

    // The next line without its line break; valid until the next call. False at the end of the file,
    // or on a read error (GetError says why).
    bool Next(std::string_view& line);
    // The number of the line Next gave last, and where it begins in the file.
    int64_t LineNumber() const { return m_lineNumber; }
    uint64_t LineOffset() const { return m_lineOffset; }
    const platform::Error& GetError() const { return m_error; }

private:
    static constexpr size_t kUnknown = SIZE_MAX;

    // Reads the next block behind what is held; false at the end of the file or on a read error.
    bool Fill();
    bool Give(std::string_view& line, size_t end, size_t next);

    platform::FileReader& m_file;
    size_t m_blockSize;
    std::vector<char> m_buffer;
    uint64_t m_bufferOffset;  // where m_buffer[0] lies in the file
    size_t m_begin = 0;       // the held bytes not yet given: [m_begin, m_end)
    size_t m_end = 0;
    // The next LF, kept from line to line (a block of lone CRs is not searched once per line), and
    // how far the held bytes are known to hold none.
    size_t m_newline = kUnknown;
    size_t m_noNewlineBefore = 0;
    bool m_atEnd = false;
    int64_t m_lineNumber;
    uint64_t m_lineOffset = 0;
    platform::Error m_error;
};
