#pragma once
// Reads one entry's data up through the decryption and decompression layers and checks it:
// never more bytes than the header declares, then the size, the CRC-32 and, for AES, the
// authentication code.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/zip/ZipEntryRecord.h"
#include "platform/zip/ZipProgress.h"
#include "platform/zip/ZipVolume.h"

namespace platform::zip {

using ZipDataConsumer = std::function<void(const uint8_t* data, size_t size)>;
// Told the size of each buffer once it has been consumed (what ZipProgress::Step is told).
using ZipStepReport = std::function<void(size_t size)>;

// central: where entry data must end (the start of the central directory).
void ReadEntryData(ZipVolumeSource& source, const ZipEntryRecord& record, ZipPosition central,
                   std::string_view password, size_t bufferSize, const ZipStepReport& step,
                   const ZipDataConsumer& consume);
inline void ReadEntryData(ZipVolumeSource& source, const ZipEntryRecord& record, ZipPosition central,
                          std::string_view password, size_t bufferSize, ZipProgress& progress,
                          const ZipDataConsumer& consume) {
    ReadEntryData(source, record, central, password, bufferSize, [&progress](size_t size) { progress.Step(size); },
                  consume);
}

}  // namespace platform::zip
