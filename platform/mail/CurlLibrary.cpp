#include "platform/mail/CurlLibrary.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/core/SharedLibrary.h"

namespace platform::mail {

namespace {

// The name of libcurl's binary interface, the same since 2006 whatever its version.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct LoadedCurl {
    SharedLibrary library;
    CurlFunctions functions;
};

Result<LoadedCurl*> Load() {
    auto loaded = std::make_unique<LoadedCurl>();
    SharedLibrary& library = loaded->library;
    if (!library.Open(kCurlLibrary))
        return library.GetError();
    CurlFunctions& f = loaded->functions;
    decltype(&::curl_global_init) globalInit = nullptr;
    // SSL_CTX_get_cert_store is looked up among libcurl's own dependencies: the TLS library
    // that libcurl itself uses, whatever its version.
    if (!library.Symbol("curl_global_init", globalInit) || !library.Symbol("curl_easy_init", f.easy_init) ||
        !library.Symbol("curl_easy_cleanup", f.easy_cleanup) || !library.Symbol("curl_easy_setopt", f.easy_setopt) ||
        !library.Symbol("curl_easy_perform", f.easy_perform) ||
        !library.Symbol("curl_easy_strerror", f.easy_strerror) ||
        !library.Symbol("curl_slist_append", f.slist_append) ||
        !library.Symbol("curl_slist_free_all", f.slist_free_all) ||
        !library.Symbol("SSL_CTX_get_cert_store", f.SSL_CTX_get_cert_store))
        return library.GetError();
    // libcurl's global set-up is not thread-safe: done here, under the loader's lock, before any
    // thread sends.
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return Error("setting up", kCurlLibrary, f.easy_strerror(code));
    return loaded.release();
}

}  // namespace

Result<const CurlFunctions*> Curl() {
    static std::mutex mutex;
    // Never unloaded: libcurl and its TLS library stay until the process ends, as a library
    // linked with the program would.
    static LoadedCurl* loaded = nullptr;
    std::lock_guard lock(mutex);
    if (!loaded) {
        Result<LoadedCurl*> made = Load();
        if (!made)
            return made.GetError();
        loaded = *made;
    }
    const CurlFunctions* functions = &loaded->functions;
    return functions;
}

}  // namespace platform::mail
