/*
 * Gives each encryption method one shared object that marks an entry's header fields, tells how
 * many bytes the encryption adds, and makes the stream layers that encrypt or decrypt. When
 * writing, Mark turns the chosen compression and encryption into what the headers store. When
 * reading, ReadEncryption goes the other way, from the stored method, the flags and the AES field
 * to the real compression and the encryption, with which Of finds the object. The shared objects
 * hold no state of an entry; that lives in the streams they make.
 */
#include "platform/zip/ZipEncryption.h"

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipAesCrypt.h"
#include "platform/zip/ZipAesKeyPool.h"
#include "platform/zip/ZipTraditionalCrypt.h"

namespace platform::zip {

namespace {

constexpr uint16_t kAesVendorVersion = 2;  // AE-2: no CRC-32 in the headers
// The size counts what follows the field's id and size: version 2, vendor 2, strength 1 and
// compression method 2 bytes.
constexpr uint16_t kAesFieldSize = 7;

// Passes the bytes through unchanged, so that callers can stack the same layers whether or not an
// entry is encrypted; the password and the key source are ignored.
class NoEncryption : public ZipEncryption {
public:
    uint64_t Overhead() const override { return 0; }
    void Mark(ZipEntryRecord& e) const override {
        e.encryption = ArchiveEncryption::none;
        e.storedMethod = static_cast<uint16_t>(e.method);
    }
    std::unique_ptr<ZipOutStream> Encryptor(ZipOutStream& next, const ZipEntryRecord&, std::string_view,
                                            ZipAesKeySource*) const override {
        return std::make_unique<ZipPassOutStream>(next);
    }
    std::unique_ptr<ZipInStream> Decryptor(ZipInStream& source, const ZipEntryRecord&,
                                           std::string_view) const override {
        return std::make_unique<ZipPassInStream>(source);
    }
};

class TraditionalEncryption : public ZipEncryption {
public:
    uint64_t Overhead() const override { return kTraditionalHeaderSize; }
    // The ZIP format writes versions times ten, so 20 stands for 2.0 and the 51 of AES for 5.1.
    uint16_t VersionNeeded() const override { return 20; }
    // With a data descriptor the check byte comes from the DOS time, so encryption can start
    // before the CRC-32 of the data is known.
    bool NeedsDataDescriptor() const override { return true; }
    // Only one byte is compared, so about 1 in 256 wrong passwords passes it; passing does not
    // prove the password right.
    bool WeakPasswordCheck() const override { return true; }
    void Mark(ZipEntryRecord& e) const override {
        e.encryption = ArchiveEncryption::traditional;
        e.storedMethod = static_cast<uint16_t>(e.method);
        e.flag |= kFlagEncrypted;
    }
    std::unique_ptr<ZipOutStream> Encryptor(ZipOutStream& next, const ZipEntryRecord& e, std::string_view password,
                                            ZipAesKeySource*) const override {
        return std::make_unique<ZipTraditionalEncryptOutStream>(next, password, CheckByte(e));
    }
    std::unique_ptr<ZipInStream> Decryptor(ZipInStream& source, const ZipEntryRecord& e,
                                           std::string_view password) const override {
        return std::make_unique<ZipTraditionalDecryptInStream>(source, password, CheckByte(e));
    }

private:
    // The last byte of the encryption header: the high byte of the CRC-32, or of the DOS time
    // when a data descriptor follows the data.
    static uint8_t CheckByte(const ZipEntryRecord& e) {
        // The descriptor flag has to be settled before a stream is made, since it decides the
        // byte. A DOS time of 0x6B2F gives 0x6B; without the flag, a CRC-32 of 0x12345678 gives
        // 0x12.
        return (e.flag & kFlagDataDescriptor) ? static_cast<uint8_t>(e.dosTime >> 8)
                                              : static_cast<uint8_t>(e.crc32 >> 24);
    }
};

class AesEncryption : public ZipEncryption {
public:
    explicit AesEncryption(uint8_t strength) : m_strength(strength) {}
    uint64_t Overhead() const override { return AesOverhead(m_strength); }
    uint16_t VersionNeeded() const override { return 51; }
    // Entries read from other archives may be AE-1, which keeps the CRC-32 in the headers; those
    // marked here are AE-2 and do not.
    bool StoresCrc(const ZipEntryRecord& e) const override { return e.aesVersion != 2; }
    void Mark(ZipEntryRecord& e) const override {
        // The cast holds only while the enumerators for 128, 192 and 256 bits have the strengths
        // 1, 2 and 3 as their values; ReadEncryption relies on the same.
        e.encryption = static_cast<ArchiveEncryption>(m_strength);
        e.storedMethod = kMethodAes;
        e.flag |= kFlagEncrypted;
        e.aesVersion = kAesVendorVersion;
        e.aesStrength = m_strength;
        // The stored method now only says AES, so the real compression method goes into this field
        // and must be set before Mark. The field is appended, so a second Mark on the same record
        // would add it twice.
        ByteWriter(e.extra).U16(kExtraAes).U16(kAesFieldSize).U16(e.aesVersion).Bytes("AE").U8(m_strength).U16(
            static_cast<uint16_t>(e.method));
    }
    std::unique_ptr<ZipOutStream> Encryptor(ZipOutStream& next, const ZipEntryRecord&, std::string_view password,
                                            ZipAesKeySource* aesKeys) const override {
        // Without a key source the keys are derived here, before the stream is made.
        return std::make_unique<ZipAesEncryptOutStream>(
            next, aesKeys ? aesKeys->Take(password, m_strength) : DeriveAesKeys(password, m_strength), m_strength);
    }
    std::unique_ptr<ZipInStream> Decryptor(ZipInStream& source, const ZipEntryRecord& e,
                                           std::string_view password) const override {
        return std::make_unique<ZipAesDecryptInStream>(source, password, m_strength, e.compressedSize);
    }

private:
    uint8_t m_strength;
};

}  // namespace

const ZipEncryption& ZipEncryption::Of(ArchiveEncryption method) {
    // The objects are made once and live as long as the process, so the returned reference can be
    // kept.
    static const NoEncryption none;
    static const TraditionalEncryption traditional;
    static const AesEncryption aes128(1), aes192(2), aes256(3);
    switch (method) {
    case ArchiveEncryption::none: return none;
    case ArchiveEncryption::traditional: return traditional;
    case ArchiveEncryption::aes128: return aes128;
    case ArchiveEncryption::aes192: return aes192;
    case ArchiveEncryption::aes256: return aes256;
    }
    // Reached by a strength such as 7, which ReadEncryption lets through as a cast value that
    // matches no case.
    throw CZipException(CZipException::unsupported, "fuerza de clave AES " + std::to_string(static_cast<int>(method)));
}

// The name, flags and stored method must be in the record already; the name is used in the error
// messages.
void ReadEncryption(ZipEntryRecord& e, std::string_view extra) {
    // Any other stored method is the real compression, and the encrypted flag alone tells
    // traditional encryption from none.
    if (e.storedMethod != kMethodAes) {
        e.method = static_cast<ArchiveCompression>(e.storedMethod);
        e.encryption = (e.flag & kFlagEncrypted) ? ArchiveEncryption::traditional : ArchiveEncryption::none;
        return;
    }
    std::string_view body;
    if (!FindExtraField(extra, kExtraAes, body))
        throw CZipException(CZipException::badZipFile, "una entrada AES sin su campo AES: " + e.name);
    ByteReader r(body);
    // The reads are checked together by Ok() below, so a field that is too short throws after
    // parts of the record were changed; the record is not to be used then.
    e.aesVersion = r.U16();
    const std::string_view vendor = r.Bytes(2);
    e.aesStrength = r.U8();
    e.method = static_cast<ArchiveCompression>(r.U16());
    // strength 0 would read as the traditional encryption and 255 as none, whose checks then fail
    // for another reason; an unknown strength in between is reported when the entry is read
    const auto encryption = static_cast<ArchiveEncryption>(e.aesStrength);
    if (!r.Ok() || vendor != "AE" || encryption == ArchiveEncryption::traditional ||
        encryption == ArchiveEncryption::none)
        throw CZipException(CZipException::badZipFile, "un campo AES dañado: " + e.name);
    e.encryption = encryption;
}

}  // namespace platform::zip
