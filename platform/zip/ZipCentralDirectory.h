#pragma once
// The archive's headers: local headers, the central directory and its end records,
// in and out. Everything read is checked against the archive's size before it is used.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip/ZipDirectory.h"
#include "platform/zip/ZipEntryRecord.h"
#include "platform/zip/ZipVolume.h"

namespace platform::zip {

// Reads and checks the central directory; throws CZipException badZipFile for a file that is
// no archive or whose directory lies or overlaps.
ZipDirectory ReadCentralDirectory(ZipVolumeSource& source);

// One central directory header whole, read as ReadCentralDirectory reads each; throws
// CZipException badZipFile for bytes that are no such header.
ZipEntryRecord ParseCentralHeader(std::string_view header);

// The entry's name as callers see it, UTF-8, with '\' taken as a separator in names made on DOS
// and Windows hosts (elsewhere it is a character of the name). A name without the
// UTF-8 flag is read as code page 437, unless an Info-ZIP Unicode path field matches it or it
// was made on Unix and is valid UTF-8 (Info-ZIP's zip on Linux stores names that way). Into
// `name`, which it replaces.
void DecodeEntryName(std::string_view raw, uint16_t flag, uint16_t versionMadeBy, std::string_view extra,
                     std::string& name);

// The local header of a record being written, whose sizes may still be unknown; zip64 reserves
// the Zip64 field with both sizes so that they can be patched in later.
std::string BuildLocalHeader(const ZipEntryRecord& record, bool zip64);
// Reads the local header at the record's position and returns where its data starts. With `ahead`,
// a small entry in the volume of the central directory is read with its header in one read, and
// `ahead` shows its data's bytes so read (all, or the first of them; else none), in a buffer of
// the calling thread's that the thread's next call reuses.
ZipPosition LocalDataStart(ZipVolumeSource& source, const ZipEntryRecord& record, ZipPosition central,
                           std::span<const uint8_t>* ahead = nullptr);

std::string BuildCentralHeader(const ZipEntryRecord& record);
// The end records for a directory of count entries (countOnDisk of them on the last volume)
// that starts at offset of directoryVolume with size bytes; the records start at endPosition
// of the last volume.
std::string BuildEndRecords(uint64_t count, uint64_t countOnDisk, uint64_t offset, uint64_t size,
                            uint64_t endPosition, uint32_t volume, uint32_t directoryVolume);

}  // namespace platform::zip
