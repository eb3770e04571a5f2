#pragma once
// A service of the whole process that the program installs at start-up and tests replace (the
// prompter, the result-message sink, the disc windows, the power control, the shadow-copy loader):
// the object installed, or the default made on first use when none is (null: no default).
// Threads may look the service up while another installs one; a caller keeps the object it got.

#include <memory>
#include <mutex>
#include <utility>

namespace platform {

template <class Service>
class InstalledService {
public:
    using MakeDefault = std::shared_ptr<Service> (*)();

    // constexpr: the object is made before any code runs, whatever the order of start-up.
    constexpr explicit InstalledService(MakeDefault makeDefault = nullptr) : m_makeDefault(makeDefault) {}
    InstalledService(const InstalledService&) = delete;
    InstalledService& operator=(const InstalledService&) = delete;

    std::shared_ptr<Service> Current() {
        std::lock_guard lock(m_mutex);
        if (!m_service && m_makeDefault)
            m_service = m_makeDefault();
        return m_service;
    }
    // Puts `service` in place (null: back to the default) and returns the one it replaces.
    std::shared_ptr<Service> Install(std::shared_ptr<Service> service) {
        std::lock_guard lock(m_mutex);
        std::swap(m_service, service);
        return service;
    }

private:
    std::mutex m_mutex;
    const MakeDefault m_makeDefault;
    std::shared_ptr<Service> m_service;
};

}  // namespace platform
