#pragma once
// AES keys derived several at a time on the thread that takes them. The wide SIMD paths of PBKDF2
// fill their lanes only with the blocks of several keys: a thread that keys entry after entry (a
// worker making small files ahead) derives a batch and takes from it. Keys not taken are wiped
// when the password or strength changes and when the batch goes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/zip/ZipAesCrypt.h"
#include "platform/zip/ZipAesKeySource.h"
#include "platform/zip/ZipPassword.h"

namespace platform::zip {

class ZipAesKeyBatch : public ZipAesKeySource {
public:
    ZipAesKeys Take(std::string_view password, uint8_t strength) override;

private:
    std::vector<ZipAesKeys> m_keys;  // taken from the back
    ZipPassword m_password;
    uint8_t m_strength = 0;
};

}  // namespace platform::zip
