#pragma once
// The exception a worker throws to leave its steps, the backup run's stages as the restore's: on
// every cancel and on every failure after which it cannot go on. The thrower has already logged what
// went wrong and set the result; the exception carries only the text. Thrown by value, caught by
// reference inside the worker (engine::ClassifyRunEnd tells it from the other ways a worker ends).

#include <exception>
#include <string>

class CZkBackupThreadException : public std::exception {
public:
    // An empty text becomes "ZaDez Error 0".
    explicit CZkBackupThreadException(std::string text);

    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};
