#pragma once
// Traditional PKWARE encryption: a 12-byte header, then every byte through three rolling keys.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/zip/ZipStream.h"

namespace platform::zip {

// The three keys, which stand for the password: wiped when freed, never copied.
class ZipTraditionalKeys {
public:
    explicit ZipTraditionalKeys(std::string_view password);
    ~ZipTraditionalKeys();
    ZipTraditionalKeys(const ZipTraditionalKeys&) = delete;
    ZipTraditionalKeys& operator=(const ZipTraditionalKeys&) = delete;

    uint8_t Encrypt(uint8_t plain);
    uint8_t Decrypt(uint8_t cipher);

private:
    uint8_t StreamByte() const;
    void Update(uint8_t plain);

    uint32_t m_key0 = 305419896;
    uint32_t m_key1 = 591751049;
    uint32_t m_key2 = 878082192;
};

constexpr size_t kTraditionalHeaderSize = 12;

// checkByte: the high byte of the CRC-32, or of the DOS time when a data descriptor follows.
class ZipTraditionalEncryptOutStream : public ZipOutStream {
public:
    ZipTraditionalEncryptOutStream(ZipOutStream& next, std::string_view password, uint8_t checkByte);
    void Write(const uint8_t* data, size_t size) override;
    void Finish() override {}

private:
    ZipOutStream& m_next;
    ZipTraditionalKeys m_keys;
    std::vector<uint8_t> m_scratch;
};

// Reads and checks the header at once: a check byte that does not match throws badPassword.
class ZipTraditionalDecryptInStream : public ZipInStream {
public:
    ZipTraditionalDecryptInStream(ZipInStream& source, std::string_view password, uint8_t checkByte);
    size_t Read(uint8_t* data, size_t size) override;

private:
    ZipInStream& m_source;
    ZipTraditionalKeys m_keys;
};

}  // namespace platform::zip
