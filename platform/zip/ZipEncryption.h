#pragma once
// The encryption layer as the rest of the archive layer sees it: one description per method
// (none, traditional, AES of each key strength) saying what the method adds to an entry's data
// and headers, and making the streams that encrypt and decrypt. The entry writer, the entry
// reader and the header code know of encryption only through it.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/zip/ArchiveModes.h"
#include "platform/zip/ZipEntryRecord.h"
#include "platform/zip/ZipStream.h"

namespace platform::zip {

class ZipAesKeySource;

class ZipEncryption {
public:
    // The description of a method; throws CZipException unsupported for a value that names
    // none (an AES key strength this layer does not know).
    static const ZipEncryption& Of(ArchiveEncryption method);

    virtual ~ZipEncryption() = default;

    // Bytes the method adds to an entry's data.
    virtual uint64_t Overhead() const = 0;
    // The smallest "version needed to extract" of an entry encrypted this way (0: no demand).
    virtual uint16_t VersionNeeded() const { return 0; }
    // Whether entries are always written with a data descriptor: traditional encryption takes
    // its check byte from the DOS time, the CRC-32 not being known before the data is written.
    virtual bool NeedsDataDescriptor() const { return false; }
    // Whether the headers hold the data's CRC-32 (AE-2 leaves it to the authentication code).
    virtual bool StoresCrc(const ZipEntryRecord&) const { return true; }
    // Whether a wrong password can pass the method's check: data that then fails to
    // decompress or to match its CRC-32 most likely means a wrong password.
    virtual bool WeakPasswordCheck() const { return false; }

    // Marks a record about to be written as encrypted this way: its encryption, flag word,
    // headers' method and extra field. Its compression method must be set.
    virtual void Mark(ZipEntryRecord& record) const = 0;
    // The layer that encrypts into next what is written to it; AES entries take their keys
    // from aesKeys (derived on the spot without one).
    virtual std::unique_ptr<ZipOutStream> Encryptor(ZipOutStream& next, const ZipEntryRecord& record,
                                                    std::string_view password, ZipAesKeySource* aesKeys) const = 0;
    // The layer that decrypts the entry's data read from source (exactly its compressed
    // bytes); it checks the password at once and throws CZipException badPassword.
    virtual std::unique_ptr<ZipInStream> Decryptor(ZipInStream& source, const ZipEntryRecord& record,
                                                   std::string_view password) const = 0;
};

// Reads how an entry read from the central directory is encrypted, from its flag word, its
// headers' method and its extra fields; an AES entry's field also gives the data's compression
// method. Throws CZipException badZipFile for a damaged AES field.
void ReadEncryption(ZipEntryRecord& record, std::string_view extra);

}  // namespace platform::zip
