#pragma once
// How a failed step reaches the handler of the operation that ran it. They never leave the library.

#include <cstdint>

// A failed call: the system's error number and the step.
class CQuentoWscComException {
public:
    CQuentoWscComException(int32_t error, int32_t step) : m_error(error), m_step(step) {}
    virtual ~CQuentoWscComException() = default;
    int32_t GetError() const { return m_error; }
    int32_t GetStep() const { return m_step; }

private:
    int32_t m_error;
    int32_t m_step;
};

// A step that ended in a bad state without an error number.
class CQuentoWscStdException {
public:
    explicit CQuentoWscStdException(int32_t step) : m_step(step) {}
    virtual ~CQuentoWscStdException() = default;
    int32_t GetError() const { return m_step; }

private:
    int32_t m_step;
};
