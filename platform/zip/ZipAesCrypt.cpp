/*
 * Encrypts and decrypts ZIP entries with AES in counter mode and authenticates them with
 * HMAC-SHA1. A password and a salt are stretched into one buffer holding the AES key, the HMAC key
 * and the verifier, in that order, and ZipAesCipher takes its keys from there. The encrypting
 * stream writes salt, verifier, cipher text and authentication code; the decrypting stream reads
 * them back in the same order. Both run the HMAC over the cipher text, so one authenticates after
 * applying the key stream and the other before.
 */
#include "platform/zip/ZipAesCrypt.h"

#include <cstring>
#include <string.h>
#include <utility>
#include <openssl/core_names.h>

#include "platform/zip/CZipException.h"
#include "platform/zip/CryptoLibrary.h"
#include "platform/zip/ZipPbkdf2.h"

namespace platform::zip {

namespace {

// Part of the format: another count gives other keys for the same password and salt, and existing
// archives would no longer open.
constexpr int kPbkdf2Iterations = 1000;
// Must stay a multiple of AES's 16-byte block; 4096 bytes are 256 counter blocks for each refill.
constexpr size_t kKeyStreamSize = 4096;

// Strengths 1, 2 and 3 give 16, 24 and 32 bytes. 0 marks an unknown strength, which callers test
// for.
size_t AesKeySize(uint8_t strength) { return strength >= 1 && strength <= 3 ? 8u + 8u * strength : 0; }

size_t CheckedKeySize(uint8_t strength) {
    const size_t keySize = AesKeySize(strength);
    if (keySize == 0)
        throw CZipException(CZipException::unsupported, "fuerza de clave AES " + std::to_string(strength));
    return keySize;
}

// the AES key, the HMAC key and the verifier
size_t DerivedSize(size_t keySize) { return 2 * keySize + kAesVerifierSize; }

void RandomSalt(std::vector<uint8_t>& salt) {
    if (Crypto().RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw CZipException(CZipException::generic, "no se obtuvo una sal aleatoria para AES");
}

const EVP_CIPHER* AesEcb(const CryptoFunctions& crypto, uint8_t strength) {
    switch (strength) {
    case 1: return crypto.EVP_aes_128_ecb();
    case 2: return crypto.EVP_aes_192_ecb();
    // Strength 3; the cipher's constructor has refused anything outside 1 to 3 before it calls
    // this.
    default: return crypto.EVP_aes_256_ecb();
    }
}


}  // namespace

// Half the key: 8, 12 or 16 bytes, and 0 for an unknown strength.
size_t AesSaltSize(uint8_t strength) { return AesKeySize(strength) / 2; }

size_t AesOverhead(uint8_t strength) { return AesSaltSize(strength) + kAesVerifierSize + kAesMacSize; }

// The buffer itself moves: std::exchange leaves the source holding a new, empty vector.
ZipAesKeys::ZipAesKeys(ZipAesKeys&& other) noexcept
    : m_salt(std::exchange(other.m_salt, {})), m_derived(std::exchange(other.m_derived, {})) {}

ZipAesKeys& ZipAesKeys::operator=(ZipAesKeys&& other) noexcept {
    // Without this test, assigning an object to itself would wipe its own keys.
    if (this != &other) {
        // The old keys are cleared before their buffer is released, since freeing memory does not
        // erase it. The salt needs no wiping: it is stored in the archive in the clear.
        Wipe();
        m_salt = std::exchange(other.m_salt, {});
        m_derived = std::exchange(other.m_derived, {});
    }
    return *this;
}

void ZipAesKeys::Wipe() noexcept {
    // A moved-from set of keys has no buffer, and explicit_bzero takes no null pointer.
    if (!m_derived.empty())
        explicit_bzero(m_derived.data(), m_derived.size());
}

// A null salt asks for new keys with a random salt, as encryption needs. Otherwise salt must point
// to AesSaltSize(strength) bytes, those read from the archive.
ZipAesKeys DeriveAesKeys(std::string_view password, uint8_t strength, const uint8_t* salt) {
    const size_t keySize = CheckedKeySize(strength);
    std::vector<uint8_t> saltBytes(AesSaltSize(strength));
    if (salt)
        std::memcpy(saltBytes.data(), salt, saltBytes.size());
    else
        RandomSalt(saltBytes);
    // sized before the keys are derived into it and then moved, so that no copy of them is left
    std::vector<uint8_t> derived(DerivedSize(keySize));
    Pbkdf2HmacSha1(password, saltBytes.data(), saltBytes.size(), kPbkdf2Iterations, derived.data(), derived.size());
    return ZipAesKeys(std::move(saltBytes), std::move(derived));
}

// Makes keys for count entries under one password, each with its own random salt, and derives them
// in a single call.
std::vector<ZipAesKeys> DeriveAesKeyBatch(std::string_view password, uint8_t strength, size_t count) {
    const size_t keySize = CheckedKeySize(strength);
    std::vector<std::vector<uint8_t>> salts(count, std::vector<uint8_t>(AesSaltSize(strength)));
    std::vector<std::vector<uint8_t>> derived(count, std::vector<uint8_t>(DerivedSize(keySize)));
    std::vector<const uint8_t*> saltPointers(count);
    std::vector<uint8_t*> derivedPointers(count);
    for (size_t i = 0; i < count; ++i) {
        RandomSalt(salts[i]);
        // These pointers hold because neither the outer nor the inner vectors change size before
        // the derivation has run.
        saltPointers[i] = salts[i].data();
        derivedPointers[i] = derived[i].data();
    }
    std::vector<ZipAesKeys> keys;
    keys.reserve(count);  // before the derivation: nothing after it may fail and leave keys unwiped
    Pbkdf2HmacSha1Many(password, count, saltPointers.data(), AesSaltSize(strength), kPbkdf2Iterations,
                       derivedPointers.data(), DerivedSize(keySize));
    for (size_t i = 0; i < count; ++i)
        keys.emplace_back(std::move(salts[i]), std::move(derived[i]));
    return keys;
}

// The batch size that suits DeriveAesKeyBatch. An unknown strength gives 1 rather than an
// exception; the derivation itself refuses it.
size_t AesKeysAtOnce(uint8_t strength) {
    const size_t keySize = AesKeySize(strength);
    return keySize == 0 ? 1 : Pbkdf2OutputsAtOnce(DerivedSize(keySize));
}

// m_keyPos starts at the end of the buffer, which counts as used up, so the first Apply generates
// the key stream.
ZipAesCipher::ZipAesCipher(const ZipAesKeys& keys, uint8_t strength)
    : m_crypto(Crypto()), m_keyStream(kKeyStreamSize), m_keyPos(kKeyStreamSize) {
    const size_t keySize = AesKeySize(strength);
    // The size also catches keys derived for another strength: strength 3 needs 64 bytes plus the
    // verifier, strength 1 only 32 plus the verifier.
    if (keySize == 0 || keys.Derived().size() != 2 * keySize + kAesVerifierSize)
        throw CZipException(CZipException::unsupported, "fuerza de clave AES " + std::to_string(strength));
    const CryptoFunctions& c = m_crypto;
    m_aes = c.EVP_CIPHER_CTX_new();
    EVP_MAC* hmac = c.EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    m_mac = hmac ? c.EVP_MAC_CTX_new(hmac) : nullptr;
    // The context keeps its own reference to the algorithm, so this one can go at once. Freeing
    // null does nothing.
    c.EVP_MAC_free(hmac);
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {c.OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           c.OSSL_PARAM_construct_end()};
    const bool ok = m_aes && m_mac &&
                    c.EVP_EncryptInit_ex(m_aes, AesEcb(c, strength), nullptr, keys.Derived().data(), nullptr) == 1 &&
                    c.EVP_CIPHER_CTX_set_padding(m_aes, 0) == 1 &&
                    c.EVP_MAC_init(m_mac, keys.Derived().data() + keySize, keySize, params) == 1;
    if (!ok) {
        // A constructor that throws gets no destructor call, so both contexts are released here.
        c.EVP_CIPHER_CTX_free(m_aes);
        c.EVP_MAC_CTX_free(m_mac);
        throw CZipException(CZipException::generic, "no se pudo iniciar el cifrado AES");
    }
}

ZipAesCipher::~ZipAesCipher() {
    m_crypto.EVP_CIPHER_CTX_free(m_aes);
    m_crypto.EVP_MAC_CTX_free(m_mac);
    if (!m_keyStream.empty())
        explicit_bzero(m_keyStream.data(), m_keyStream.size());
}

// WinZip's counter: a 64-bit little-endian block number starting at 1, in the first 8 bytes.
void ZipAesCipher::NextKeyStream() {
    uint8_t counters[kKeyStreamSize];
    for (size_t block = 0; block < kKeyStreamSize / 16; ++block) {
        // The count runs on across refills: the second buffer starts at block 257. Repeating a
        // number would repeat its key stream.
        ++m_counter;
        uint8_t* c = counters + block * 16;
        for (int i = 0; i < 8; ++i)
            c[i] = static_cast<uint8_t>(m_counter >> (8 * i));
        std::memset(c + 8, 0, 8);
    }
    int outLen = 0;
    // With padding off and whole blocks going in, the update yields all 4096 bytes and no final
    // call is needed.
    if (m_crypto.EVP_EncryptUpdate(m_aes, m_keyStream.data(), &outLen, counters, kKeyStreamSize) != 1)
        throw CZipException(CZipException::generic, "falló el cifrado AES");
    m_keyPos = 0;
}

// XOR undoes itself, so the same call encrypts and decrypts, in place. The position is kept
// between calls, so the sizes of the pieces do not matter: 5000 bytes from a fresh cipher take
// 4096, refill, then take 904.
void ZipAesCipher::Apply(uint8_t* data, size_t size) {
    while (size > 0) {
        if (m_keyPos == kKeyStreamSize)
            NextKeyStream();
        const size_t n = std::min(size, kKeyStreamSize - m_keyPos);
        const uint8_t* ks = m_keyStream.data() + m_keyPos;
        for (size_t i = 0; i < n; ++i)
            data[i] ^= ks[i];
        m_keyPos += n;
        data += n;
        size -= n;
    }
}

void ZipAesCipher::Authenticate(const uint8_t* cipherText, size_t size) {
    if (m_crypto.EVP_MAC_update(m_mac, cipherText, size) != 1)
        throw CZipException(CZipException::generic, "falló el código de autenticación (HMAC)");
}

// Ends the HMAC, so it is called once, after the last Authenticate. The format keeps only the
// first kAesMacSize bytes of the digest.
void ZipAesCipher::AuthenticationCode(uint8_t code[kAesMacSize]) {
    uint8_t full[EVP_MAX_MD_SIZE];
    size_t len = 0;
    if (m_crypto.EVP_MAC_final(m_mac, full, &len, sizeof full) != 1 || len < kAesMacSize)
        throw CZipException(CZipException::generic, "falló el código de autenticación (HMAC)");
    std::memcpy(code, full, kAesMacSize);
}

ZipAesEncryptOutStream::ZipAesEncryptOutStream(ZipOutStream& next, const ZipAesKeys& keys, uint8_t strength)
    : m_next(next), m_cipher(std::make_unique<ZipAesCipher>(keys, strength)), m_scratch(1 << 16) {
    // Salt and verifier go out on construction, so next must already stand where the entry's data
    // begins.
    m_next.Write(keys.Salt().data(), keys.Salt().size());
    m_next.Write(keys.Verifier(), kAesVerifierSize);
}

void ZipAesEncryptOutStream::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        const size_t n = std::min(size, m_scratch.size());
        // The caller's data is const and the cipher works in place, hence the copy, in pieces of
        // up to 64 KB.
        std::memcpy(m_scratch.data(), data, n);
        m_cipher->Apply(m_scratch.data(), n);
        m_cipher->Authenticate(m_scratch.data(), n);
        m_next.Write(m_scratch.data(), n);
        data += n;
        size -= n;
    }
}

// Call it once, after the last Write. An entry without data still gets its code. The next stream
// is not finished here.
void ZipAesEncryptOutStream::Finish() {
    uint8_t code[kAesMacSize];
    m_cipher->AuthenticationCode(code);
    m_next.Write(code, sizeof code);
}

ZipAesDecryptInStream::ZipAesDecryptInStream(ZipInStream& source, std::string_view password, uint8_t strength,
                                             uint64_t dataLength)
    : m_source(source) {
    const size_t saltSize = AesSaltSize(strength);
    if (saltSize == 0)
        throw CZipException(CZipException::unsupported, "fuerza de clave AES " + std::to_string(strength));
    // dataLength counts salt, verifier and code as well as the data, so this check keeps the
    // subtraction that sets m_remaining from wrapping around.
    if (dataLength < AesOverhead(strength))
        throw CZipException(CZipException::badZipFile, "los datos cifrados son demasiado cortos");
    uint8_t salt[16];
    uint8_t stored[kAesVerifierSize];
    ReadExactly(m_source, salt, saltSize);
    ReadExactly(m_source, stored, sizeof stored);
    const ZipAesKeys keys = DeriveAesKeys(password, strength, salt);
    // Turns a wrong password away before any data is decrypted.
    if (std::memcmp(stored, keys.Verifier(), sizeof stored) != 0)
        throw CZipException(CZipException::badPassword);
    m_cipher = std::make_unique<ZipAesCipher>(keys, strength);
    m_remaining = dataLength - AesOverhead(strength);
}

size_t ZipAesDecryptInStream::Read(uint8_t* data, size_t size) {
    // Never asks for more than the cipher text, since the authentication code follows it in the
    // source.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, m_remaining));
    size_t n = 0;
    if (want > 0) {
        n = m_source.Read(data, want);
        if (n == 0)
            throw CZipException(CZipException::badZipFile, "los datos cifrados terminan antes de tiempo");
        m_cipher->Authenticate(data, n);
        m_cipher->Apply(data, n);
        m_remaining -= n;
    }
    // Runs in the call that takes the last byte, before that call returns, and on the first call
    // for an entry without data. m_checked keeps later calls from reading past the code.
    if (m_remaining == 0 && !m_checked) {
        m_checked = true;
        uint8_t stored[kAesMacSize];
        uint8_t computed[kAesMacSize];
        ReadExactly(m_source, stored, sizeof stored);
        m_cipher->AuthenticationCode(computed);
        // Compares in a time that does not depend on where the bytes differ.
        if (Crypto().CRYPTO_memcmp(stored, computed, sizeof stored) != 0)
            throw CZipException(CZipException::badCrc, "el código de autenticación no coincide");
    }
    return n;
}

}  // namespace platform::zip
