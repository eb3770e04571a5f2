/*
 * Adds up the amounts of finished buffers and passes them to the callback in groups of m_step, or
 * just stores them when recording. The constructor opens the action, and End must be called to
 * send the remainder and close it.
 */
#include "platform/zip/ZipProgress.h"

#include "platform/core/Thread.h"
#include "platform/zip/CZipException.h"

namespace platform::zip {

ZipProgress::ZipProgress(ArchiveActionCallback* callback, uint32_t mask, uint32_t kind, const std::string& name,
                         const std::string& path, uint64_t total)
    : m_callback(callback && (mask & kind) ? callback : nullptr) {
    if (!m_callback)
        return;
    m_callback->m_iType = kind;
    m_callback->Init(name, path);
    m_callback->OnBegin(total);
    m_step = std::max(1, m_callback->ZipProgressStep());
}

void ZipProgress::Step(uint64_t amount) {
    if (m_recorded) {
        m_recorded->push_back(amount);
        return;
    }
    Thread::CheckpointCurrent();
    if (!m_callback)
        return;
    m_pending += amount;
    if (++m_buffers >= m_step)
        Report();
}

void ZipProgress::Report() {
    // Cleared before the callback runs, so an abort cannot leave the amount to be reported twice.
    const uint64_t amount = m_pending;
    m_pending = 0;
    m_buffers = 0;
    if (!m_callback->OnProgress(amount))
        throw CZipException(CZipException::abortedAction);
}

void ZipProgress::End() {
    if (!m_callback)
        return;
    // Buffers of amount 0 count too.
    if (m_pending > 0 || m_buffers > 0)
        Report();
    m_callback->CallbackEnd();
}

}  // namespace platform::zip
