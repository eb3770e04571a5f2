#pragma once
// The record of a file about to be added (its name as stored, its times and attributes) and the
// settings its data is written with.

#include <cstdint>

#include "platform/zip/ArchiveModes.h"
#include "platform/zip/ZipEntryRecord.h"
#include "platform/zip/ZipEntryWriter.h"

namespace platform {
struct ArchiveAddInfo;
}

namespace platform::zip {

class ZipFileSource;
class ZipPassword;

// Throws CZipException for a name no entry can take (empty, or longer than a header holds).
ZipEntryRecord NewRecord(const ArchiveAddInfo& info, const ZipFileSource& source);

// The method, level and encryption of the data of a file of size bytes added with info to an
// archive whose method, encryption and password are these (aesKeys and cache left null).
ZipWriteSettings NewEntrySettings(const ArchiveAddInfo& info, bool folder, uint64_t size, ArchiveCompression method,
                                  ArchiveEncryption encryption, const ZipPassword& password);

}  // namespace platform::zip
