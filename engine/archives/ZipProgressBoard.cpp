/*
 * Holds the progress state behind one mutex: setters change single fields, and Read returns a
 * whole copy, so the lock is not held while the reader draws.
 */
#include "engine/archives/ZipProgressBoard.h"

namespace engine {

void ZipProgressBoard::Reset(const std::string& title, bool showStatusAndOverall) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Replaces the whole state at once, so no status or bar value of an earlier job remains under
    // the new title.
    m_state = State{title, {}, 0, 0, showStatusAndOverall, showStatusAndOverall};
}

void ZipProgressBoard::SetTitle(const std::string& title) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_state.title = title;
}

void ZipProgressBoard::SetStatus(const std::string& status) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_state.status = status;
}

void ZipProgressBoard::SetItem(int permille) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_state.item = permille;
}

void ZipProgressBoard::SetOverall(int permille) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_state.overall = permille;
}

ZipProgressBoard::State ZipProgressBoard::Read() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}

}  // namespace engine
