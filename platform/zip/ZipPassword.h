#pragma once
// A password held by the archive layer for as long as an archive is open, or by a helper
// thread while it derives keys: its bytes are wiped when it is replaced or freed.

#include <string>
#include <string_view>

namespace platform::zip {

class ZipPassword {
public:
    ZipPassword() = default;
    explicit ZipPassword(std::string_view text) : m_text(text) {}
    ~ZipPassword() { Wipe(); }
    ZipPassword(const ZipPassword& other) : m_text(other.m_text) {}
    ZipPassword& operator=(const ZipPassword& other) { return *this = other.View(); }
    ZipPassword& operator=(std::string_view text);

    std::string_view View() const { return m_text; }
    bool Empty() const { return m_text.empty(); }

private:
    // Overwrites all of the buffer, not only the current text.
    void Wipe() noexcept;

    std::string m_text;
};

}  // namespace platform::zip
