#pragma once
// A library loaded when its functions are first needed rather than with the program, for
// libraries that bring many others with them and that most runs never call (mail, the bus, the
// cryptography of encrypted archives): every library linked with the program is mapped and
// relocated by every process at start, and its pages count in each run's memory.
//
// Functions is a table of function pointers, declared with decltype of the library's header's
// functions; the fill function looks each one up (SharedLibrary::Symbol) and makes any set-up the
// library needs once. The first Get (any thread) loads; once loaded, the library stays until the
// process ends, as a linked one would, and Get is one atomic read. A failure is returned, and the
// next Get tries again.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Sanitizers.h"
#include "platform/core/SharedLibrary.h"

#if defined(QB_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

template <class Functions>
class LibraryOnDemand {
public:
    using Fill = Status (*)(SharedLibrary& library, Functions& functions);

    // `name`: the library's file name with its interface version ("libcurl.so.4").
    LibraryOnDemand(const char* name, Fill fill) : m_name(name), m_fill(fill) {}
    LibraryOnDemand(const LibraryOnDemand&) = delete;
    LibraryOnDemand& operator=(const LibraryOnDemand&) = delete;

    Result<const Functions*> Get() {
        if (const Functions* functions = m_functions.load(std::memory_order_acquire))
            return functions;
        std::lock_guard lock(m_mutex);
        if (const Functions* functions = m_functions.load(std::memory_order_relaxed))
            return functions;
        auto loaded = std::make_unique<Loaded>();
        if (!loaded->library.Open(m_name))
            return loaded->library.GetError();
        if (const Status filled = m_fill(loaded->library, loaded->functions); !filled)
            return filled.GetError();
        // Never let go: the library stays mapped while any thread may still call into it.
        m_loaded = loaded.release();
#if defined(QB_ADDRESS_SANITIZER)
        // Kept on purpose. Where this object lives in a library that is unloaded again (the
        // shadow-copy library's snapshot calls), nothing points to it once that library went.
        __lsan_ignore_object(m_loaded);
#endif
        const Functions* functions = &m_loaded->functions;
        m_functions.store(functions, std::memory_order_release);
        return functions;
    }

    const char* Name() const { return m_name; }

private:
    struct Loaded {
        SharedLibrary library;
        Functions functions;
    };

    const char* m_name;
    Fill m_fill;
    std::mutex m_mutex;
    Loaded* m_loaded = nullptr;
    std::atomic<const Functions*> m_functions{nullptr};
};

}  // namespace platform
