#include "platform/zip/ArchiveCallback.h"

namespace platform {

void ArchiveActionCallback::Init(const std::string& fileInArchive, const std::string& externalFile) {
    m_szFileInZip = fileInArchive;
    m_szExternalFile = externalFile;
}

void ArchiveActionCallback::OnBegin(uint64_t total) {
    m_uTotalToProcess = total;
    m_uProcessed = 0;
}

bool ArchiveActionCallback::OnProgress(uint64_t amount) {
    m_uProcessed += amount;
    return true;
}

int ArchiveActionCallback::ZipProgressStep() { return m_iType == cbSave ? 1024 : 64; }

}  // namespace platform
