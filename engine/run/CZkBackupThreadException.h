#pragma once
// The exception a backup run throws to leave its stages: on every cancel and on every failure after
// which the run cannot go on. The thrower has already logged what went wrong and set the run's result;
// the exception carries only the text. Thrown by value, caught by reference inside the run.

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
