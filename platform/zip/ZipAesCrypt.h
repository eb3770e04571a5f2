#pragma once
// WinZip AES encryption (AE-1/AE-2): PBKDF2-HMAC-SHA1 keys from the password and a salt,
// AES in WinZip's counter mode, and a 10-byte HMAC-SHA1 code over the encrypted data.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip/ZipStream.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace platform::zip {

struct CryptoFunctions;

constexpr size_t kAesVerifierSize = 2;
constexpr size_t kAesMacSize = 10;
constexpr uint8_t kAesStrength256 = 3;

// Salt size of a key strength (1: 128, 2: 192, 3: 256 bits); 0 for an unknown strength.
size_t AesSaltSize(uint8_t strength);
// Bytes the encryption adds to the entry's data.
size_t AesOverhead(uint8_t strength);

// A salt and what PBKDF2 derives from it and the password: the AES key, the HMAC key and the
// two password-verification bytes, in that order. The derived bytes are wiped when the keys are
// freed or replaced; the keys move (their buffer with them, leaving the source empty) and are
// never copied, so that no stray copy of a key outlives its use.
class ZipAesKeys {
public:
    ZipAesKeys() = default;
    ZipAesKeys(std::vector<uint8_t> salt, std::vector<uint8_t> derived)
        : m_salt(std::move(salt)), m_derived(std::move(derived)) {}
    ~ZipAesKeys() { Wipe(); }
    ZipAesKeys(const ZipAesKeys&) = delete;
    ZipAesKeys& operator=(const ZipAesKeys&) = delete;
    ZipAesKeys(ZipAesKeys&& other) noexcept;
    ZipAesKeys& operator=(ZipAesKeys&& other) noexcept;

    const std::vector<uint8_t>& Salt() const { return m_salt; }
    const std::vector<uint8_t>& Derived() const { return m_derived; }
    const uint8_t* Verifier() const { return m_derived.data() + m_derived.size() - kAesVerifierSize; }

private:
    void Wipe() noexcept;

    std::vector<uint8_t> m_salt;
    std::vector<uint8_t> m_derived;
};

// Derives the keys of a salt; a new random salt when salt is null.
ZipAesKeys DeriveAesKeys(std::string_view password, uint8_t strength, const uint8_t* salt = nullptr);
// count keys, each with a new random salt, derived together: faster a key where the processor's
// wide lanes take the blocks of several (AesKeysAtOnce tells how many fill them).
std::vector<ZipAesKeys> DeriveAesKeyBatch(std::string_view password, uint8_t strength, size_t count);
size_t AesKeysAtOnce(uint8_t strength);

class ZipAesCipher {
public:
    ZipAesCipher(const ZipAesKeys& keys, uint8_t strength);
    ~ZipAesCipher();
    ZipAesCipher(const ZipAesCipher&) = delete;
    ZipAesCipher& operator=(const ZipAesCipher&) = delete;

    // XORs the key stream into data (the same operation encrypts and decrypts).
    void Apply(uint8_t* data, size_t size);
    void Authenticate(const uint8_t* cipherText, size_t size);
    void AuthenticationCode(uint8_t code[kAesMacSize]);

private:
    void NextKeyStream();

    const CryptoFunctions& m_crypto;
    EVP_CIPHER_CTX* m_aes = nullptr;
    EVP_MAC_CTX* m_mac = nullptr;
    uint64_t m_counter = 0;
    std::vector<uint8_t> m_keyStream;
    size_t m_keyPos = 0;
};

class ZipAesEncryptOutStream : public ZipOutStream {
public:
    ZipAesEncryptOutStream(ZipOutStream& next, const ZipAesKeys& keys, uint8_t strength);
    void Write(const uint8_t* data, size_t size) override;
    void Finish() override;  // writes the authentication code

private:
    ZipOutStream& m_next;
    std::unique_ptr<ZipAesCipher> m_cipher;
    std::vector<uint8_t> m_scratch;
};

// Reads salt and verifier at once (badPassword when the verifier differs); at the end of the
// data compares the authentication code (badCrc when it differs).
class ZipAesDecryptInStream : public ZipInStream {
public:
    ZipAesDecryptInStream(ZipInStream& source, std::string_view password, uint8_t strength, uint64_t dataLength);
    size_t Read(uint8_t* data, size_t size) override;

private:
    ZipInStream& m_source;
    std::unique_ptr<ZipAesCipher> m_cipher;
    uint64_t m_remaining = 0;
    bool m_checked = false;
};

}  // namespace platform::zip
