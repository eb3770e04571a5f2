/*
 * Encrypts and decrypts entry data by XOR with a key stream drawn from three 32-bit keys. The
 * password sets up the keys, and each plain byte then advances them, so bytes must pass once and
 * in order through the same object. Both stream constructors put the header through the keys
 * first, which leaves them ready for the data.
 */
#include "platform/zip/ZipTraditionalCrypt.h"

#include <string.h>
#include <zlib.h>

#include "platform/zip/CZipException.h"
#include "platform/zip/CryptoLibrary.h"

namespace platform::zip {

namespace {

uint32_t Crc32Byte(uint32_t crc, uint8_t b) {
    static const z_crc_t* table = get_crc_table();
    // One table step of CRC-32, without the inversions before and after that zlib's crc32() makes.
    return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}


}  // namespace

ZipTraditionalKeys::ZipTraditionalKeys(std::string_view password) {
    for (char c : password)
        Update(static_cast<uint8_t>(c));
}

ZipTraditionalKeys::~ZipTraditionalKeys() {
    explicit_bzero(&m_key0, sizeof m_key0);
    explicit_bzero(&m_key1, sizeof m_key1);
    explicit_bzero(&m_key2, sizeof m_key2);
}

void ZipTraditionalKeys::Update(uint8_t plain) {
    m_key0 = Crc32Byte(m_key0, plain);
    m_key1 = (m_key1 + (m_key0 & 0xFF)) * 134775813u + 1;
    m_key2 = Crc32Byte(m_key2, static_cast<uint8_t>(m_key1 >> 24));
}

uint8_t ZipTraditionalKeys::StreamByte() const {
    // Sixteen bits keep the product within 32: 65535 * 65534 still fits. With m_key2 0x100, temp
    // is 258, 258 * 259 is 66822, and the byte returned is 5.
    const uint32_t temp = (m_key2 | 2) & 0xFFFF;
    return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

uint8_t ZipTraditionalKeys::Encrypt(uint8_t plain) {
    const uint8_t c = plain ^ StreamByte();
    Update(plain);
    return c;
}

uint8_t ZipTraditionalKeys::Decrypt(uint8_t cipher) {
    const uint8_t plain = cipher ^ StreamByte();
    // The keys advance on the plain byte in both directions, so it has to be recovered first.
    Update(plain);
    return plain;
}

ZipTraditionalEncryptOutStream::ZipTraditionalEncryptOutStream(ZipOutStream& next, std::string_view password,
                                                               uint8_t checkByte)
    : m_next(next), m_keys(password), m_scratch(1 << 16) {
    uint8_t header[kTraditionalHeaderSize];
    if (Crypto().RAND_bytes(header, sizeof header - 1) != 1)
        throw CZipException(CZipException::generic, "no se obtuvieron bytes aleatorios para la cabecera de cifrado");
    header[kTraditionalHeaderSize - 1] = checkByte;
    for (uint8_t& b : header)
        b = m_keys.Encrypt(b);
    m_next.Write(header, sizeof header);
}

void ZipTraditionalEncryptOutStream::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        // The caller's data is const, so it is encrypted in scratch pieces: 100000 bytes go down
        // as 65536 and 34464.
        const size_t n = std::min(size, m_scratch.size());
        for (size_t i = 0; i < n; ++i)
            m_scratch[i] = m_keys.Encrypt(data[i]);
        m_next.Write(m_scratch.data(), n);
        data += n;
        size -= n;
    }
}

ZipTraditionalDecryptInStream::ZipTraditionalDecryptInStream(ZipInStream& source, std::string_view password,
                                                             uint8_t checkByte)
    : m_source(source), m_keys(password) {
    uint8_t header[kTraditionalHeaderSize];
    ReadExactly(m_source, header, sizeof header);
    uint8_t last = 0;
    for (uint8_t b : header)
        last = m_keys.Decrypt(b);
    // A match does not prove the password: a wrong one gives this byte about once in 256.
    if (last != checkByte)
        throw CZipException(CZipException::badPassword);
}

size_t ZipTraditionalDecryptInStream::Read(uint8_t* data, size_t size) {
    const size_t n = m_source.Read(data, size);
    for (size_t i = 0; i < n; ++i)
        data[i] = m_keys.Decrypt(data[i]);
    return n;
}

}  // namespace platform::zip
