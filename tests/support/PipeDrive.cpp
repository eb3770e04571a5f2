/*
 * Makes a FIFO, holds its read end open and, once asked, empties it on a thread that runs until
 * the writers have closed their end. The destructor starts that thread if need be and waits for
 * it, so a writer must be able to finish by then.
 */
#include "tests/support/PipeDrive.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

PipeDrive::PipeDrive(std::string path) : m_path(std::move(path)) {
    if (mkfifo(m_path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + m_path + " failed");
    // Held open, so that the writer's open does not wait for a reader.
    m_reader = open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
}

PipeDrive::~PipeDrive() {
    StartDraining();
    if (m_drain.joinable())
        m_drain.join();
    close(m_reader);
}

void PipeDrive::StartDraining() {
    if (m_drain.joinable())
        return;
    // Back to blocking reads: otherwise an empty pipe would give EAGAIN and end the loop while the
    // writer is still at work.
    fcntl(m_reader, F_SETFL, fcntl(m_reader, F_GETFL) & ~O_NONBLOCK);
    m_drain = std::thread([reader = m_reader] {
        char buffer[65536];
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno != EINTR)
                break;
        }
    });
}

}  // namespace testsupport
