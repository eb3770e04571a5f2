#pragma once
// The exception a backup run throws to leave its stages: on every cancel and on every failure after
// which the run cannot go on. The thrower has already logged what went wrong and set the run's result;
// the exception carries only the text. Thrown by value, caught by reference inside the run.

#include <cstdint>
#include <exception>
#include <string>

class CZkBackupThreadException : public std::exception {
public:
    // An empty text becomes "ZaDez Error %u" with the code.
    explicit CZkBackupThreadException(std::string text, uint8_t flag = 0, uint32_t code = 0);

    const char* what() const noexcept override { return m_text.c_str(); }
    const std::string& GetText() const { return m_text; }
    uint8_t GetFlag() const { return m_flag; }
    uint32_t GetCode() const { return m_code; }

    // Copies the text into the buffer: at most `maximum` - 2 characters and a terminating zero, one
    // character less than the buffer could hold; nothing when `maximum` is below 2. Always true.
    bool GetErrorMessage(char* buffer, unsigned maximum) const;

private:
    std::string m_text;
    uint8_t m_flag;
    uint32_t m_code;
};
