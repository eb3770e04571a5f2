#include "platform/zip/ZipEntryReader.h"

#include <memory>
#include <vector>

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipCompression.h"
#include "platform/zip/ZipEncryption.h"

namespace platform::zip {

namespace {

void CheckReadable(const ZipEntryRecord& e, const ZipEncryption& encryption, std::string_view password) {
    if (!IsSupportedMethod(e.method))
        throw CZipException(CZipException::unsupported,
                            "compression method " + std::to_string(static_cast<uint16_t>(e.method)) + " of " + e.name);
    if (e.encryption != ArchiveEncryption::none && password.empty())
        throw CZipException(CZipException::badPassword, e.name + ": no password set");
    const uint64_t overhead = encryption.Overhead();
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

void ReadLayers(ZipVolumeSource& source, const ZipEntryRecord& e, const ZipEncryption& encryption,
                ZipPosition dataStart, std::string_view password, size_t bufferSize, const ZipStepReport& step,
                const ZipDataConsumer& consume) {
    // the stack, from the volume up
    ZipRangeInStream range(source, dataStart, e.compressedSize);
    const std::unique_ptr<ZipInStream> decryptor = encryption.Decryptor(range, e, password);
    const std::unique_ptr<ZipInStream> decompressor = MakeDecompressor(e.method, *decryptor);
    ZipCrcInStream plain(*decompressor);

    // One buffer per thread for every entry it reads: allocated and freed per entry, it took
    // the heap over glibc's trim threshold and back, two brk calls and fresh pages per file,
    // which cost more than a small file's decompression.
    thread_local std::vector<uint8_t> buffer;
    const size_t size = std::max<size_t>(bufferSize, 4096);
    if (buffer.size() < size)
        buffer.resize(size);
    for (;;) {
        const size_t n = plain.Read(buffer.data(), size);
        if (n == 0)
            break;
        if (plain.Size() > e.uncompressedSize)
            throw CZipException(CZipException::badZipFile, e.name + " holds more data than its header says");
        consume(buffer.data(), n);
        step(n);
    }
    Drain(*decryptor);  // the AES code is checked once all of the data has been read
    if (plain.Size() != e.uncompressedSize)
        throw CZipException(CZipException::badZipFile, e.name + " holds less data than its header says");
    if (encryption.StoresCrc(e) && plain.Crc() != e.crc32)
        throw CZipException(CZipException::badCrc, e.name);
}

}  // namespace

void ReadEntryData(ZipVolumeSource& source, const ZipEntryRecord& e, ZipPosition central, std::string_view password,
                   size_t bufferSize, const ZipStepReport& step, const ZipDataConsumer& consume) {
    if (e.flag & kFlagStrongEncryption)
        throw CZipException(CZipException::unsupported, "strong encryption of " + e.name);
    const ZipEncryption& encryption = ZipEncryption::Of(e.encryption);
    CheckReadable(e, encryption, password);
    const ZipPosition dataStart = LocalDataStart(source, e, central);
    try {
        ReadLayers(source, e, encryption, dataStart, password, bufferSize, step, consume);
    } catch (const CZipException& ex) {
        if (ex.m_iCause == CZipException::badPassword)
            throw CZipException(CZipException::badPassword, e.name + ": wrong password");
        // A weak check lets one wrong password in 256 through; its data then fails to
        // decompress or to match the CRC-32, which most likely means the password again.
        if (encryption.WeakPasswordCheck() &&
            (ex.m_iCause == CZipException::badZipFile || ex.m_iCause == CZipException::badCrc))
            throw CZipException(CZipException::badPassword,
                                e.name + ": wrong password, or damaged data: " + ex.what());
        throw;
    }
}

}  // namespace platform::zip
