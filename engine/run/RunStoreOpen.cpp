#include "engine/run/RunStoreOpen.h"

namespace engine {

RunStoreOpen::RunStoreOpen(const CZkBkFileToStore& item)
    : m_path(item.add.sourcePath), m_at(item.tested ? item.tested->at : item.at), m_tested(item.tested) {
    if (m_tested) {
        m_readable = m_tested->status;
        m_step = m_tested->step;
        m_opened = &m_tested->file;
    } else {
        m_readable = platform::OpenExclusiveRead(m_at, m_path, m_own, &m_step);
    }
}

void RunStoreOpen::Again() {
    if (m_opened->fd) {
        m_readable = platform::RetestExclusiveRead(m_path, *m_opened, &m_step);
        return;
    }
    m_readable = platform::OpenExclusiveRead(m_at, m_path, m_own, &m_step);
    m_opened = &m_own;
}

}  // namespace engine
