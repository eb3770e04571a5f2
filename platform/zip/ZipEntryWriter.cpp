#include "platform/zip/ZipEntryWriter.h"

#include <cerrno>
#include <memory>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "platform/core/FileUtil.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipAesCrypt.h"
#include "platform/zip/ZipAesKeyPool.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipCompression.h"
#include "platform/zip/ZipTraditionalCrypt.h"

namespace platform::zip {

namespace {

// Files from this size on get Zip64 sizes in their local header: compressed data may come out
// a little larger than the file, and a file may grow while it is read.
constexpr uint64_t kZip64Threshold = 0xF0000000u;

uint16_t VersionNeeded(const ZipEntryRecord& e, bool zip64) {
    uint16_t version = e.method == ArchiveCompression::store ? 10 : 20;
    if (e.flag & kFlagEncrypted)
        version = std::max<uint16_t>(version, 20);
    if (zip64)
        version = std::max<uint16_t>(version, 45);
    if (e.method == ArchiveCompression::bzip2)
        version = std::max<uint16_t>(version, 46);
    if (e.storedMethod == kMethodAes)
        version = std::max<uint16_t>(version, 51);
    return version;
}

size_t ReadSome(int fd, uint8_t* data, size_t size, const std::string& path) {
    for (;;) {
        const ssize_t n = read(fd, data, size);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            throw CZipException(CZipException::fileError, ErrnoText(path));
    }
}

}  // namespace

ZipEntryRecord ZipEntryWriter::Write(ZipEntryRecord e, int fd, uint64_t sizeHint, const ZipWriteSettings& settings,
                                     size_t bufferSize, ZipProgress& progress, bool& worthStoring) {
    worthStoring = false;
    const bool zip64 = sizeHint >= kZip64Threshold;
    const bool traditional = settings.encryption == ArchiveEncryption::traditional;
    const bool aes = settings.encryption != ArchiveEncryption::traditional && settings.encryption != ArchiveEncryption::none;
    // An entry may still end in a later volume, which leaves its header in one that can no
    // longer be patched: the header announces a data descriptor until the entry is written.
    const bool descriptorAlways = traditional || !m_sink.CanRewrite();
    bool descriptor = descriptorAlways || m_sink.MayChangeVolume();

    e.method = settings.method;
    e.storedMethod = aes ? kMethodAes : static_cast<uint16_t>(e.method);
    if (traditional || aes)
        e.flag |= kFlagEncrypted;
    if (descriptor)
        e.flag |= kFlagDataDescriptor;
    e.encryption = settings.encryption;
    if (aes) {
        e.aesVersion = 2;
        e.aesStrength = static_cast<uint8_t>(settings.encryption);
        ByteWriter(e.extra).U16(kExtraAes).U16(7).U16(e.aesVersion).Bytes("AE").U8(e.aesStrength).U16(static_cast<uint16_t>(e.method));
    }
    e.versionNeeded = VersionNeeded(e, zip64);
    const std::string header = BuildLocalHeader(e, zip64);
    m_sink.KeepTogether(header.size());
    e.localHeaderOffset = m_sink.Position();
    e.diskStart = m_sink.VolumeNumber();
    m_sink.Write(reinterpret_cast<const uint8_t*>(header.data()), header.size());

    ZipCountingOutStream counter(m_sink);
    std::unique_ptr<ZipOutStream> cipher;
    if (traditional)
        cipher = std::make_unique<ZipTraditionalEncryptOutStream>(counter, settings.password,
                                                                  static_cast<uint8_t>(e.dosTime >> 8));
    else if (aes)
        cipher = std::make_unique<ZipAesEncryptOutStream>(counter, settings.aesKeys->Take(settings.password, e.aesStrength),
                                                          e.aesStrength);
    ZipOutStream& belowCompression = cipher ? *cipher : counter;
    std::unique_ptr<ZipOutStream> compressor = MakeCompressor(e.method, settings.level, belowCompression);

    std::vector<uint8_t> buffer(std::max<size_t>(bufferSize, 4096));
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    while (fd >= 0) {  // a folder has no data
        const size_t n = ReadSome(fd, buffer.data(), buffer.size(), e.name);
        if (n == 0)
            break;
        size += n;
        if (!zip64 && size >= kMax32)
            throw CZipException(CZipException::tooLarge, e.name + " grew while it was read");
        crc = crc32_z(crc, buffer.data(), n);
        compressor->Write(buffer.data(), n);
        progress.Step(n);
    }
    compressor->Finish();
    if (cipher)
        cipher->Finish();

    e.uncompressedSize = size;
    e.compressedSize = counter.Count();
    e.contentCrc = static_cast<uint32_t>(crc);
    e.crc32 = aes ? 0 : e.contentCrc;  // AE-2 leaves the CRC to the authentication code
    const uint64_t overhead = traditional ? kTraditionalHeaderSize : aes ? AesOverhead(e.aesStrength) : 0;
    worthStoring = e.method != ArchiveCompression::store && e.compressedSize - overhead >= size;

    const bool headerAtHand = m_sink.CanRewrite() && e.diskStart == m_sink.VolumeNumber();
    if (descriptor && !descriptorAlways && headerAtHand) {
        descriptor = false;
        e.flag &= static_cast<uint16_t>(~kFlagDataDescriptor);
    }
    // patched before the descriptor, which may start the next volume and leave the header's behind
    if (headerAtHand) {
        const std::string patched = BuildLocalHeader(e, zip64);
        m_sink.PatchAt(e.localHeaderOffset, reinterpret_cast<const uint8_t*>(patched.data()), patched.size());
    }
    if (descriptor) {
        std::string dd;
        ByteWriter w(dd);
        w.U32(kDataDescriptorSig).U32(e.crc32);
        if (zip64)
            w.U64(e.compressedSize).U64(e.uncompressedSize);
        else
            w.U32(static_cast<uint32_t>(e.compressedSize)).U32(static_cast<uint32_t>(e.uncompressedSize));
        m_sink.KeepTogether(dd.size());
        m_sink.Write(reinterpret_cast<const uint8_t*>(dd.data()), dd.size());
    }
    return e;
}

}  // namespace platform::zip
