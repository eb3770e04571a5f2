/*
 * Builds the exception that ends a restore early, with the same text in what() and
 * GetErrorMessage(), even when the text given is empty.
 */
#include "restore/diskread/CZkDiskReadException.h"

#include "common/FormatText.h"

namespace {
std::string MessageOf(const std::string& text, uint32_t code) {
    return text.empty() ? common::FormatText("ZkDiskRead Error %u", code) : text;
}
}  // namespace

CZkDiskReadException::CZkDiskReadException(const std::string& text, bool show, uint32_t code)
    : std::runtime_error(MessageOf(text, code)), m_message(MessageOf(text, code)), m_show(show), m_code(code) {}
