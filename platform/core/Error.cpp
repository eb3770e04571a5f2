/*
 * Builds the failure value from an action, a path and a reason, and puts them together again as
 * text. The reason is kept as finished words; its code, where there is one, is kept beside it.
 */
#include "platform/core/Error.h"

#include <cstring>

namespace platform {

// With no reason given, a non-zero code supplies the system's words: ENOENT gives "No such file or
// directory".
Error::Error(std::string action, std::string path, int systemCode, std::string reason)
    : m_set(true),
      m_action(std::move(action)),
      m_path(std::move(path)),
      m_reason(reason.empty() && systemCode != 0 ? std::string(std::strerror(systemCode)) : std::move(reason)),
      m_systemCode(systemCode) {}

Error::Error(std::string action, std::string path, std::string reason)
    : m_set(true), m_action(std::move(action)), m_path(std::move(path)), m_reason(std::move(reason)) {}

Error::Error(std::string action, std::string path, int systemCode, ErrorReason code, std::string detail)
    : m_set(true),
      m_action(std::move(action)),
      m_path(std::move(path)),
      m_reason(EnglishWords(code) + detail),
      m_systemCode(systemCode),
      m_code(code) {}

// Relies on the reason beginning with its code's words: "larger than 4096 bytes" gives "4096
// bytes". For None nothing is cut, and the whole reason comes back.
std::string Error::ReasonDetail() const {
    return m_reason.substr(std::strlen(EnglishWords(m_code)));
}

Error Error::Retold(std::string action, std::string path, int systemCode) const {
    // This constructor leaves the code at None, so it is copied over afterwards; ReasonDetail
    // needs it to match the words.
    Error retold(std::move(action), std::move(path), systemCode, m_reason);
    retold.m_code = m_code;
    return retold;
}

std::string Error::Text() const {
    if (!m_set)
        return {};
    std::string text = m_action;
    if (!m_path.empty())
        text += (text.empty() ? "" : " ") + m_path;
    if (!m_reason.empty())
        text += (text.empty() ? "" : ": ") + m_reason;
    return text;
}

}  // namespace platform
