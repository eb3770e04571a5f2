/*
 * Loads libcrypto on the first call of Crypto and hands out a table of the functions the archive's
 * encryption uses. The library's name is put together at compile time from the OpenSSL headers,
 * Fill looks up each function in it, and a failure of either step reaches the caller as a
 * CZipException.
 */
#include "platform/zip/CryptoLibrary.h"

#include <openssl/opensslv.h>

#include "platform/core/LibraryOnDemand.h"
#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {

// The # operator does not expand its argument, so the second macro is needed to expand
// OPENSSL_SHLIB_VERSION first; with this one alone the name would end in the macro's own name.
#define QB_CRYPTO_TEXT(x) #x
#define QB_CRYPTO_VERSION(x) QB_CRYPTO_TEXT(x)
// The binary interface of the headers built against ("libcrypto.so.3").
constexpr const char* kCryptoLibrary = "libcrypto.so." QB_CRYPTO_VERSION(OPENSSL_SHLIB_VERSION);
#undef QB_CRYPTO_VERSION
#undef QB_CRYPTO_TEXT

Status Fill(SharedLibrary& library, CryptoFunctions& f) {
    // One missing symbol fails the whole load. A function added to CryptoFunctions needs its
    // lookup here too, or its pointer stays null.
    if (!library.Symbol("RAND_bytes", f.RAND_bytes) || !library.Symbol("CRYPTO_memcmp", f.CRYPTO_memcmp) ||
        !library.Symbol("EVP_aes_128_ecb", f.EVP_aes_128_ecb) ||
        !library.Symbol("EVP_aes_192_ecb", f.EVP_aes_192_ecb) ||
        !library.Symbol("EVP_aes_256_ecb", f.EVP_aes_256_ecb) ||
        !library.Symbol("EVP_CIPHER_CTX_new", f.EVP_CIPHER_CTX_new) ||
        !library.Symbol("EVP_CIPHER_CTX_free", f.EVP_CIPHER_CTX_free) ||
        !library.Symbol("EVP_CIPHER_CTX_set_padding", f.EVP_CIPHER_CTX_set_padding) ||
        !library.Symbol("EVP_EncryptInit_ex", f.EVP_EncryptInit_ex) ||
        !library.Symbol("EVP_EncryptUpdate", f.EVP_EncryptUpdate) ||
        !library.Symbol("EVP_MAC_fetch", f.EVP_MAC_fetch) || !library.Symbol("EVP_MAC_free", f.EVP_MAC_free) ||
        !library.Symbol("EVP_MAC_CTX_new", f.EVP_MAC_CTX_new) ||
        !library.Symbol("EVP_MAC_CTX_free", f.EVP_MAC_CTX_free) ||
        !library.Symbol("EVP_MAC_init", f.EVP_MAC_init) || !library.Symbol("EVP_MAC_update", f.EVP_MAC_update) ||
        !library.Symbol("EVP_MAC_final", f.EVP_MAC_final) ||
        !library.Symbol("OSSL_PARAM_construct_utf8_string", f.OSSL_PARAM_construct_utf8_string) ||
        !library.Symbol("OSSL_PARAM_construct_end", f.OSSL_PARAM_construct_end) ||
        !library.Symbol("SHA1", f.SHA1) || !library.Symbol("SHA1_Init", f.SHA1_Init) ||
        !library.Symbol("SHA1_Update", f.SHA1_Update) || !library.Symbol("SHA1_Final", f.SHA1_Final))
        return library.GetError();
    return {};
}

}  // namespace

const CryptoFunctions& Crypto() {
    // A function's static is built once even when several threads arrive together, so they share
    // one table.
    static LibraryOnDemand<CryptoFunctions> crypto(kCryptoLibrary, Fill);
    const Result<const CryptoFunctions*> loaded = crypto.Get();
    if (!loaded)
        throw CZipException(CZipException::generic, loaded.GetError());
    return **loaded;
}

}  // namespace platform::zip
