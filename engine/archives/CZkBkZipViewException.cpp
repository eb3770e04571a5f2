/*
 * An exception carrying a message, a code and whether to show it; an empty text is replaced by one
 * made from the code.
 */
#include "engine/archives/CZkBkZipViewException.h"

#include "common/FormatText.h"
#include "engine/archives/ZipJob.h"

namespace {
std::string ZipViewMessageOf(const std::string& text, int code) {
    return text.empty() ? common::FormatText("ZkDiskWrite Error %u", static_cast<unsigned>(code)) : text;
}
}  // namespace

CZkBkZipViewException::CZkBkZipViewException(const std::string& text, bool show, int code)
    : std::runtime_error(ZipViewMessageOf(text, code)), m_message(ZipViewMessageOf(text, code)), m_show(show),
      m_code(code) {}

CZkBkZipViewException CZkBkZipViewException::Cancelled() {
    // Marked not to be shown; the code tells a cancel from a failure.
    return CZkBkZipViewException("Archive reading cancelled by user", false, engine::kJobCancelled);
}
