#include "platform/zip/CZipException.h"

namespace platform {

std::string ArchiveErrorText(int cause) {
    switch (cause) {
    case CZipException::badZipFile: return "Damaged or not a zip file.";
    case CZipException::badCrc: return "Crc is mismatched.";
    case CZipException::aborted: return "Volume change aborted in a segmented archive.";
    case CZipException::abortedAction: return "Action aborted.";
    case CZipException::abortedSafely: return "Action aborted safely.";
    case CZipException::badPassword: return "Incorrect password set for the file.";
    case CZipException::unsupported: return "The compression or encryption method is not supported.";
    case CZipException::unsafeName: return "The entry's name leads outside the target folder.";
    case CZipException::fileError: return "File error.";
    case CZipException::tooLarge: return "The entry is too large for its header.";
    case CZipException::fileChanged: return "The file changed while it was read.";
    default: return "Unknown error.";
    }
}

std::string ArchiveErrorText(const CZipException& e) {
    std::string text = ArchiveErrorText(e.m_iCause);
    if (!e.m_detail.empty())
        text += " (" + e.m_detail + ")";
    return text;
}

CZipException::CZipException(int cause, const std::string& detail)
    : std::runtime_error(detail.empty() ? ArchiveErrorText(cause) : ArchiveErrorText(cause) + " (" + detail + ")"),
      m_iCause(cause), m_detail(detail) {}

CZipException::CZipException(int cause, Error fileFailure) : CZipException(cause, fileFailure.Text()) {
    m_fileFailure = std::move(fileFailure);
}

Error ArchiveError(const CZipException& e, std::string action, std::string path) {
    if (e.m_fileFailure.IsSet())
        return e.m_fileFailure;
    return Error(std::move(action), std::move(path), ArchiveErrorText(e));
}

}  // namespace platform
