#pragma once
// OpenSSL's libcrypto, loaded when an archive is first encrypted or decrypted rather than with the
// program: about 1.5 MB of every process's memory once mapped and relocated, for the runs of
// encrypted projects only. Wiping secrets needs no library (explicit_bzero).

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace platform::zip {

// The functions the archive's encryption calls, named as libcrypto names them.
struct CryptoFunctions {
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
    decltype(&::CRYPTO_memcmp) CRYPTO_memcmp = nullptr;
    decltype(&::EVP_aes_128_ecb) EVP_aes_128_ecb = nullptr;
    decltype(&::EVP_aes_192_ecb) EVP_aes_192_ecb = nullptr;
    decltype(&::EVP_aes_256_ecb) EVP_aes_256_ecb = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_set_padding) EVP_CIPHER_CTX_set_padding = nullptr;
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex = nullptr;
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate = nullptr;
    decltype(&::EVP_MAC_fetch) EVP_MAC_fetch = nullptr;
    decltype(&::EVP_MAC_free) EVP_MAC_free = nullptr;
    decltype(&::EVP_MAC_CTX_new) EVP_MAC_CTX_new = nullptr;
    decltype(&::EVP_MAC_CTX_free) EVP_MAC_CTX_free = nullptr;
    decltype(&::EVP_MAC_init) EVP_MAC_init = nullptr;
    decltype(&::EVP_MAC_update) EVP_MAC_update = nullptr;
    decltype(&::EVP_MAC_final) EVP_MAC_final = nullptr;
    decltype(&::OSSL_PARAM_construct_utf8_string) OSSL_PARAM_construct_utf8_string = nullptr;
    decltype(&::OSSL_PARAM_construct_end) OSSL_PARAM_construct_end = nullptr;
    decltype(&::SHA1) SHA1 = nullptr;
    // The single-block SHA-1 interface, deprecated in OpenSSL 3 but kept: spelled out here, so
    // that naming it needs no silenced deprecation.
    int (*SHA1_Init)(SHA_CTX* context) = nullptr;
    int (*SHA1_Update)(SHA_CTX* context, const void* data, size_t size) = nullptr;
    int (*SHA1_Final)(unsigned char* digest, SHA_CTX* context) = nullptr;
};

// libcrypto loaded once for the process (the first call; any thread), kept until the process
// ends (see platform/core/LibraryOnDemand.h). Throws CZipException when it cannot be loaded.
const CryptoFunctions& Crypto();

}  // namespace platform::zip
