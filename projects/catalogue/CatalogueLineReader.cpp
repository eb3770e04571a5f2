/*
 * Cuts a file into lines while holding little more than one block and the line that crosses into
 * it. Next looks for a line break in the held bytes and calls Fill when the answer may lie further
 * on; Give hands out a view into m_buffer and steps past the break. Bytes move only in Fill, so a
 * given line lasts until the next call.
 */
#include "projects/catalogue/CatalogueLineReader.h"

#include <algorithm>
#include <cstring>

#include "platform/core/FileReader.h"

CatalogueLineReader::CatalogueLineReader(platform::FileReader& file, uint64_t offset, int64_t lineNumber,
                                         size_t blockSize)
    : m_file(file),
      m_blockSize(std::max<size_t>(blockSize, 1)),
      m_buffer(m_blockSize),
      m_bufferOffset(offset),
      m_lineNumber(lineNumber - 1) {}

bool CatalogueLineReader::Fill() {
    // What was given goes; the part of a line that is held moves to the front.
    if (m_begin > 0) {
        // Every stored position shifts with the bytes: with m_begin at 10, an LF known at 25 is
        // then at 15, while m_bufferOffset grows by 10, so m_bufferOffset plus an index still
        // names the same place in the file.
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_bufferOffset += m_begin;
        m_end -= m_begin;
        m_noNewlineBefore = m_noNewlineBefore > m_begin ? m_noNewlineBefore - m_begin : 0;
        m_newline = m_newline == kUnknown || m_newline < m_begin ? kUnknown : m_newline - m_begin;
        m_begin = 0;
    }
    if (m_buffer.size() < m_end + m_blockSize)
        m_buffer.resize(m_end + m_blockSize);
    const long n = m_file.ReadAt(m_bufferOffset + m_end, m_buffer.data() + m_end, m_blockSize);
    if (n < 0) {
        m_error = m_file.GetError();
        return false;
    }
    if (n == 0) {
        m_atEnd = true;
        return false;
    }
    m_end += static_cast<size_t>(n);
    return true;
}

bool CatalogueLineReader::Give(std::string_view& line, size_t end, size_t next) {
    line = std::string_view(m_buffer.data() + m_begin, end - m_begin);
    m_lineOffset = m_bufferOffset + m_begin;
    ++m_lineNumber;
    m_begin = next;
    return true;
}

bool CatalogueLineReader::Next(std::string_view& line) {
    for (;;) {
        // Taken anew each round, since Fill may have reallocated the buffer.
        const char* const data = m_buffer.data();
        if (m_newline == kUnknown || m_newline < m_begin) {
            const size_t from = std::max(m_begin, m_noNewlineBefore);
            const auto* found = static_cast<const char*>(std::memchr(data + from, '\n', m_end - from));
            m_newline = found ? static_cast<size_t>(found - data) : kUnknown;
            if (!found)
                m_noNewlineBefore = m_end;
        }
        const size_t stop = m_newline == kUnknown ? m_end : m_newline;
        const auto* cr = static_cast<const char*>(std::memchr(data + m_begin, '\r', stop - m_begin));
        const size_t at = cr ? static_cast<size_t>(cr - data) : stop;
        // A line break not held yet, or a CR at the end of what is held, which an LF may follow: the
        // next block first (what is held may move).
        if ((at == m_end || (cr && at + 1 == m_end)) && !m_atEnd) {
            // At the end of the file Fill returns false without an error but has set m_atEnd, so
            // one more round gives what is left, a final lone CR included.
            if (!Fill() && m_error.IsSet())
                return false;
            continue;
        }
        if (at == m_end)
            return m_begin < m_end && Give(line, m_end, m_end);  // the last line, without a break
        size_t next = at + 1;
        if (data[at] == '\r' && next < m_end && data[next] == '\n')
            ++next;
        return Give(line, at, next);
    }
}
