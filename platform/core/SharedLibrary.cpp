/*
 * Wraps dlopen, dlsym and dlclose in an object that owns at most one library handle. Open drops
 * the held library before loading the next, and a failed load or lookup leaves its reason in
 * m_error. Addresses from Symbol are usable only while the library stays loaded.
 */
#include "platform/core/SharedLibrary.h"
#include "platform/core/ErrorReasons.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

namespace {

std::string LoaderReason() {
    const char* reason = dlerror();
    return reason ? reason : "unknown reason";
}

}  // namespace

SharedLibrary::~SharedLibrary() { Close(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_path(std::move(other.m_path)), m_error(std::move(other.m_error)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // Without this test, moving an object onto itself would close its own library.
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool SharedLibrary::Open(const std::string& path) {
    Close();
    m_error = Error();
    // Drops a message left by an earlier loader call, so that LoaderReason reports this one.
    dlerror();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = Error("loading", path, LoaderReason());
        return false;
    }
    m_path = path;
    return true;
}

void SharedLibrary::Close() {
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

void* SharedLibrary::Symbol(const std::string& name) {
    if (!m_handle) {
        m_error = Error("finding " + name + " in", m_path, ErrorReason::NoLibraryLoaded);
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, name.c_str());
    // An export whose address really is null also counts as not found, with "unknown reason" when
    // the loader has no message.
    if (!address) {
        m_error = Error("finding " + name + " in", m_path, LoaderReason());
        return nullptr;
    }
    return address;
}

std::string LibraryPathOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

}  // namespace platform
