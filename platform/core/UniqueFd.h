#pragma once
// The one owner of an open file descriptor: whoever holds a descriptor holds it in one of these, so
// that every path out of a function (an early return, an exception) closes it exactly once. Moving
// hands the descriptor on; copying is not possible.

#include <utility>

namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes the descriptor (a negative value: none).
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return IsOpen(); }
    int Get() const { return m_fd; }

    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes the held descriptor (if any) and takes `fd`.
    void Reset(int fd = -1);
    // Closes it and says whether the close succeeded: a write-back error of the file system shows
    // only here, so writers that must know their data reached the disk close this way.
    bool Close();

private:
    int m_fd = -1;
};

}  // namespace platform
