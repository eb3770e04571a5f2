#pragma once
// libcurl, loaded when the first message is sent rather than with the program. With it come some
// thirty libraries (TLS, Kerberos, LDAP, SSH, IDN...) that every process would otherwise map and
// relocate at start, about 4 MB of every backup run's memory, for mail that most runs never send.

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/core/Error.h"

namespace platform::mail {

// The functions the mail client calls, named as libcurl (and its TLS library) name them.
struct CurlFunctions {
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    // From the TLS library libcurl was built with, for the private CA file.
    decltype(&::SSL_CTX_get_cert_store) SSL_CTX_get_cert_store = nullptr;
    decltype(&::X509_STORE_load_file) X509_STORE_load_file = nullptr;
};

// libcurl loaded and set up once for the process (the first call; any thread), kept until the
// process ends (see LibraryOnDemand.h).
Result<const CurlFunctions*> Curl();

}  // namespace platform::mail
