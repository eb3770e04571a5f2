#include "platform/zip/ZipPassword.h"

#include <string.h>

namespace platform::zip {

ZipPassword& ZipPassword::operator=(std::string_view text) {
    if (text.data() == m_text.data() && text.size() == m_text.size())
        return *this;
    Wipe();
    m_text.assign(text);  // a buffer that has to grow is given back wiped
    return *this;
}

void ZipPassword::Wipe() noexcept {
    m_text.resize(m_text.capacity());  // never reallocates: the whole buffer is reachable
    explicit_bzero(m_text.data(), m_text.size());
    m_text.clear();
}

}  // namespace platform::zip
