/*
 * Carries the text, a flag and a code of an ended run, and copies the text into a caller's buffer,
 * cut to fit and always terminated.
 */
#include "engine/run/CZkBackupThreadException.h"

#include <algorithm>
#include <cstring>

CZkBackupThreadException::CZkBackupThreadException(std::string text, uint8_t flag, uint32_t code)
    : m_text(text.empty() ? "ZaDez Error " + std::to_string(code) : std::move(text)), m_flag(flag), m_code(code) {}

bool CZkBackupThreadException::GetErrorMessage(char* buffer, unsigned maximum) const {
    if (!buffer || maximum < 2)
        return true;
    // With maximum 10, at most 8 characters are copied and the terminator lands at index 8 or
    // before; a maximum below 2 leaves the buffer untouched.
    const size_t n = std::min<size_t>(m_text.size(), maximum - 2);
    std::memcpy(buffer, m_text.data(), n);
    buffer[n] = '\0';
    return true;
}
