#include "platform/zip/ZipEntryReader.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipCompression.h"
#include "platform/zip/ZipEncryption.h"
#include "platform/zip/ZipWholeDeflate.h"

namespace platform::zip {

namespace {

void CheckReadable(const ZipEntryRecord& e, const ZipEncryption& encryption, std::string_view password) {
    if (!IsSupportedMethod(e.method))
        throw CZipException(CZipException::unsupported,
                            "método de compresión " + std::to_string(static_cast<uint16_t>(e.method)) + " de " + e.name);
    if (e.encryption != ArchiveEncryption::none && password.empty())
        throw CZipException(CZipException::badPassword, e.name + ": no se dio ninguna contraseña");
    const uint64_t overhead = encryption.Overhead();
    if (e.compressedSize < overhead)
        throw CZipException(CZipException::badZipFile, "los datos de " + e.name + " son demasiado cortos");
    const uint64_t expansion = MaxExpansion(e.method);
    const uint64_t data = e.compressedSize - overhead;
    if (expansion > 0 && e.uncompressedSize / expansion > data + 1)
        throw CZipException(CZipException::badZipFile, "el tamaño de " + e.name + " no puede salir de sus datos comprimidos");
}

void Drain(ZipInStream& stream) {
    uint8_t scratch[4096];
    while (stream.Read(scratch, sizeof scratch) > 0) {
    }
}

// Whether the entry is inflated whole, in one call: a small deflated one (whose compressed size,
// which may lie, stays within what deflate can make of it: twice is far beyond its stored blocks).
bool InflatesWhole(const ZipEntryRecord& e, const ZipEncryption& encryption) {
    return e.method == ArchiveCompression::deflate && e.uncompressedSize <= kWholeInflateLimit &&
           e.compressedSize - encryption.Overhead() <= 2 * kWholeInflateLimit;
}

// A small deflated entry: its compressed bytes read whole, inflated in one call and checked before
// any is handed on, then handed on a buffer at a time.
void ReadWhole(ZipInStream& decryptor, const ZipEntryRecord& e, const ZipEncryption& encryption, size_t bufferSize,
               const ZipStepReport& step, const ZipDataConsumer& consume) {
    // per thread, as ReadLayers' buffer
    thread_local std::vector<uint8_t> compressed;
    thread_local std::vector<uint8_t> plain;
    compressed.resize(static_cast<size_t>(e.compressedSize - encryption.Overhead()));
    size_t have = 0;
    while (have < compressed.size()) {
        const size_t n = decryptor.Read(compressed.data() + have, compressed.size() - have);
        if (n == 0)
            break;
        have += n;
    }
    Drain(decryptor);  // the AES code is checked once all of the data has been read
    InflateWhole(compressed.data(), have, static_cast<size_t>(e.uncompressedSize), e.name, plain);
    if (encryption.StoresCrc(e) && Crc32(0, plain.data(), plain.size()) != e.crc32)
        throw CZipException(CZipException::badCrc, e.name);
    const size_t size = std::max<size_t>(bufferSize, 4096);
    for (size_t at = 0; at < plain.size(); at += size) {
        const size_t n = std::min(size, plain.size() - at);
        consume(plain.data() + at, n);
        step(n);
    }
}

void ReadLayers(ZipVolumeSource& source, const ZipEntryRecord& e, const ZipEncryption& encryption,
                ZipPosition dataStart, std::span<const uint8_t> ahead, std::string_view password, size_t bufferSize,
                const ZipStepReport& step, const ZipDataConsumer& consume) {
    // the stack, from the volume up
    ZipRangeInStream range(source, dataStart, e.compressedSize, ahead);
    const std::unique_ptr<ZipInStream> decryptor = encryption.Decryptor(range, e, password);
    if (InflatesWhole(e, encryption)) {
        ReadWhole(*decryptor, e, encryption, bufferSize, step, consume);
        return;
    }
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
            throw CZipException(CZipException::badZipFile, e.name + " contiene más datos de los que dice su cabecera");
        consume(buffer.data(), n);
        step(n);
    }
    Drain(*decryptor);  // the AES code is checked once all of the data has been read
    if (plain.Size() != e.uncompressedSize)
        throw CZipException(CZipException::badZipFile, e.name + " contiene menos datos de los que dice su cabecera");
    if (encryption.StoresCrc(e) && plain.Crc() != e.crc32)
        throw CZipException(CZipException::badCrc, e.name);
}

}  // namespace

void ReadEntryData(ZipVolumeSource& source, const ZipEntryRecord& e, ZipPosition central, std::string_view password,
                   size_t bufferSize, const ZipStepReport& step, const ZipDataConsumer& consume) {
    if (e.flag & kFlagStrongEncryption)
        throw CZipException(CZipException::unsupported, "cifrado fuerte de " + e.name);
    const ZipEncryption& encryption = ZipEncryption::Of(e.encryption);
    CheckReadable(e, encryption, password);
    std::span<const uint8_t> ahead;
    const ZipPosition dataStart = LocalDataStart(source, e, central, &ahead);
    try {
        ReadLayers(source, e, encryption, dataStart, ahead, password, bufferSize, step, consume);
    } catch (const CZipException& ex) {
        if (ex.m_iCause == CZipException::badPassword)
            throw CZipException(CZipException::badPassword, e.name + ": contraseña incorrecta");
        // A weak check lets one wrong password in 256 through; its data then fails to
        // decompress or to match the CRC-32, which most likely means the password again.
        if (encryption.WeakPasswordCheck() &&
            (ex.m_iCause == CZipException::badZipFile || ex.m_iCause == CZipException::badCrc)) {
            CZipException either(CZipException::badPassword, e.name + ": contraseña incorrecta o datos dañados: " + ex.what());
            either.m_dataCause = ex.m_iCause;
            throw either;
        }
        throw;
    }
}

}  // namespace platform::zip
