#include "platform/zip/ZipEntryReader.h"

#include <memory>
#include <vector>
#include <zlib.h>

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipAesCrypt.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipCompression.h"
#include "platform/zip/ZipTraditionalCrypt.h"

namespace platform::zip {

namespace {

void CheckReadable(const ZipEntryRecord& e, const std::string& password) {
    if (e.flag & kFlagStrongEncryption)
        throw CZipException(CZipException::unsupported, "strong encryption of " + e.name);
    if (!IsSupportedMethod(e.method))
        throw CZipException(CZipException::unsupported, "compression method " + std::to_string(e.storedMethod) + " of " + e.name);
    if (e.encryption != ArchiveEncryption::none && password.empty())
        throw CZipException(CZipException::badPassword, e.name);
    const uint64_t overhead = e.encryption == ArchiveEncryption::traditional ? kTraditionalHeaderSize
                              : e.encryption != ArchiveEncryption::none      ? AesOverhead(e.aesStrength)
                                                                     : 0;
    if (e.compressedSize < overhead)
        throw CZipException(CZipException::badZipFile, "the data of " + e.name + " is too short");
    const uint64_t expansion = MaxExpansion(e.method);
    const uint64_t data = e.compressedSize - overhead;
    if (expansion > 0 && e.uncompressedSize / expansion > data + 1)
        throw CZipException(CZipException::badZipFile, "the size of " + e.name + " cannot come from its compressed data");
}

void Drain(ZipInStream& stream) {
    uint8_t scratch[4096];
    while (stream.Read(scratch, sizeof scratch) > 0) {
    }
}

void ReadLayers(ZipVolumeSource& source, const ZipEntryRecord& e, ZipPosition dataStart, const std::string& password,
                size_t bufferSize, ZipProgress& progress, const ZipDataConsumer& consume) {
    ZipRangeInStream range(source, dataStart, e.compressedSize);
    std::unique_ptr<ZipInStream> cipher;
    if (e.encryption == ArchiveEncryption::traditional) {
        const uint8_t check = (e.flag & kFlagDataDescriptor) ? static_cast<uint8_t>(e.dosTime >> 8)
                                                             : static_cast<uint8_t>(e.crc32 >> 24);
        cipher = std::make_unique<ZipTraditionalDecryptInStream>(range, password, check);
    } else if (e.encryption != ArchiveEncryption::none) {
        cipher = std::make_unique<ZipAesDecryptInStream>(range, password, e.aesStrength, e.compressedSize);
    }
    ZipInStream& belowDecompression = cipher ? *cipher : range;
    std::unique_ptr<ZipInStream> decompressor = MakeDecompressor(e.method, belowDecompression);

    std::vector<uint8_t> buffer(std::max<size_t>(bufferSize, 4096));
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    for (;;) {
        const size_t n = decompressor->Read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n > e.uncompressedSize - size)
            throw CZipException(CZipException::badZipFile, e.name + " holds more data than its header says");
        size += n;
        crc = crc32_z(crc, buffer.data(), n);
        consume(buffer.data(), n);
        progress.Step(n);
    }
    Drain(belowDecompression);  // the AES code is checked once all of the data has been read
    if (size != e.uncompressedSize)
        throw CZipException(CZipException::badZipFile, e.name + " holds less data than its header says");
    const bool crcStored = !(e.encryption != ArchiveEncryption::traditional && e.encryption != ArchiveEncryption::none && e.aesVersion == 2);
    if (crcStored && static_cast<uint32_t>(crc) != e.crc32)
        throw CZipException(CZipException::badCrc, e.name);
}

}  // namespace

void ReadEntryData(ZipVolumeSource& source, const ZipEntryRecord& e, ZipPosition central, const std::string& password,
                   size_t bufferSize, ZipProgress& progress, const ZipDataConsumer& consume) {
    CheckReadable(e, password);
    const ZipPosition dataStart = LocalDataStart(source, e, central);
    try {
        ReadLayers(source, e, dataStart, password, bufferSize, progress, consume);
    } catch (const CZipException& ex) {
        // The traditional check byte lets one wrong password in 256 through; its data then
        // fails to decompress or to match the CRC, which most likely means the password again.
        if (e.encryption == ArchiveEncryption::traditional && (ex.m_iCause == CZipException::badZipFile ||
                                                       ex.m_iCause == CZipException::badCrc))
            throw CZipException(CZipException::badPassword, e.name + ": wrong password or damaged data");
        throw;
    }
}

}  // namespace platform::zip
