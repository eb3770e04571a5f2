#pragma once
// A shared library loaded at run time by its file name, and the addresses of its exports looked up
// by name. The library stays loaded as long as the object lives (or until Close).

#include <string>

#include "platform/core/Error.h"

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Loads the library (a path; its own dependencies resolved now, its symbols kept to itself).
    // False, with the loader's reason in GetError, when it cannot be loaded; a library already held
    // is closed first.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    // The address of an export; null (reason in GetError) when the library has no such export or
    // none is loaded.
    void* Symbol(const std::string& name);
    // The export as a function pointer of the type `function` has; false (reason in GetError) as
    // Symbol. For filling a table of a library's functions, declared with decltype of its header's.
    template <class Function>
    bool Symbol(const std::string& name, Function& function) {
        function = reinterpret_cast<Function>(Symbol(name));
        return function != nullptr;
    }

    const Error& GetError() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_path;
    Error m_error;
};

// The path of the loaded file (the program or a library) that holds `address`, as it was loaded;
// empty when no loaded file holds it.
std::string LibraryPathOf(const void* address);

}  // namespace platform
