#pragma once
// What ends a restore early: a failure with its message for the user, or a cancel (nothing shown).

#include <cstdint>
#include <stdexcept>
#include <string>

class CZkDiskReadException : public std::runtime_error {
public:
    // An empty text becomes "ZkDiskRead Error <code>".
    CZkDiskReadException(const std::string& text, bool show, uint32_t code = 0);

    const std::string& GetErrorMessage() const { return m_message; }

    std::string m_message;
    bool m_show;  // true: the worker shows the message; false: a cancel
    uint32_t m_code;
};
