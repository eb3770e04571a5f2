#pragma once
// Where an AES entry takes its keys from.

#include <cstdint>
#include <string_view>

#include "platform/zip/ZipAesCrypt.h"

namespace platform::zip {

class ZipAesKeySource {
public:
    virtual ~ZipAesKeySource() = default;
    // Keys with a fresh random salt for this password and strength, never used before.
    virtual ZipAesKeys Take(std::string_view password, uint8_t strength) = 0;
};

}  // namespace platform::zip
