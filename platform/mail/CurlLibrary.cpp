#include "platform/mail/CurlLibrary.h"

#include "platform/core/LibraryOnDemand.h"

namespace platform::mail {

namespace {

Status Fill(SharedLibrary& library, CurlFunctions& f) {
    decltype(&::curl_global_init) globalInit = nullptr;
    // The TLS functions are looked up among libcurl's own dependencies: the TLS library that
    // libcurl itself uses, whatever its version.
    if (!library.Symbol("curl_global_init", globalInit) || !library.Symbol("curl_easy_init", f.easy_init) ||
        !library.Symbol("curl_easy_cleanup", f.easy_cleanup) || !library.Symbol("curl_easy_setopt", f.easy_setopt) ||
        !library.Symbol("curl_easy_perform", f.easy_perform) ||
        !library.Symbol("curl_easy_getinfo", f.easy_getinfo) ||
        !library.Symbol("curl_easy_strerror", f.easy_strerror) ||
        !library.Symbol("curl_slist_append", f.slist_append) ||
        !library.Symbol("curl_slist_free_all", f.slist_free_all) ||
        !library.Symbol("SSL_CTX_get_cert_store", f.SSL_CTX_get_cert_store) ||
        !library.Symbol("X509_STORE_load_file", f.X509_STORE_load_file))
        return library.GetError();
    // libcurl's global set-up is not thread-safe: done here, under the loader's lock, before any
    // thread sends.
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return Error("setting up", "libcurl", f.easy_strerror(code));
    return {};
}

}  // namespace

Result<const CurlFunctions*> Curl() {
    // The name of libcurl's binary interface, the same since 2006 whatever its version.
    static LibraryOnDemand<CurlFunctions> curl("libcurl.so.4", Fill);
    return curl.Get();
}

}  // namespace platform::mail
