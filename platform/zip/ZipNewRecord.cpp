/*
 * Turns a request to add a file into the record its headers are made from and the settings for its
 * data. The name is settled first, since a bad one throws before anything else is worked out.
 * Values the request leaves negative are taken from the source or its path instead.
 */
#include "platform/zip/ZipNewRecord.h"

#include <algorithm>
#include <climits>

#include "platform/core/FileAttributes.h"
#include "platform/core/TextParts.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipEntrySource.h"
#include "platform/zip/ZipPassword.h"

namespace platform::zip {

namespace {

// Leading slashes go, so the stored name is relative; a folder's ends in one, as "//docs" becomes
// "docs/". A request of only slashes ends up empty and throws.
std::string EntryName(const std::string& requested, bool directory) {
    std::string name = requested;
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    if (directory && !name.empty() && name.back() != '/')
        name += '/';
    if (name.empty())
        throw CZipException(CZipException::generic, "una entrada necesita un nombre: " + requested);
    // Checked after the folder's slash is added, since that byte counts towards the header's
    // 16-bit length.
    if (name.size() > kMax16)
        throw CZipException(CZipException::generic, "un nombre de " + std::to_string(name.size()) +
                                                        " bytes no cabe en la cabecera de una entrada");
    return name;
}

bool HasNonAscii(const std::string& s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

}  // namespace

ZipEntryRecord NewRecord(const ArchiveAddInfo& info, const ZipFileSource& source) {
    ZipEntryRecord e;
    e.name = EntryName(info.nameInArchive, source.IsFolder());
    e.rawName = e.name;
    // A name that is not UTF-8 goes as its bytes without the flag, as zip and 7z store it: under the
    // flag, strict readers (Python's zipfile) refuse the whole archive.
    if (HasNonAscii(e.name) && IsValidUtf8(e.name))
        e.flag |= kFlagUtf8;
    e.versionMadeBy = (kHostUnix << 8) | kMadeByVersion;
    // The DOS fields take this time as it is; only the 32-bit copy below is clamped, to 0 at the
    // lowest.
    const time_t mtime = info.modificationTime >= 0 ? info.modificationTime : source.ModificationTime();
    UnixToDosTime(mtime, e.dosDate, e.dosTime);
    e.mtime = static_cast<int32_t>(std::clamp<int64_t>(mtime, 0, INT32_MAX));
    // Five bytes of body: a flag byte saying that only the modification time follows, then its 4
    // bytes.
    ByteWriter(e.extra).U16(kExtraTimestamp).U16(5).U8(1).U32(static_cast<uint32_t>(e.mtime));
    AppendUnixOwner(e.extra, source.Owner());
    const uint32_t attributes = info.attributes >= 0 ? static_cast<uint32_t>(info.attributes)
                                                     : AttributeWordOfPath(info.sourcePath, source.Mode());
    // The mode fills the high half, as Unix hosts keep it, and the DOS attributes the low: 0100644
    // with 0x20 gives 0x81A40020.
    e.externalAttr = (static_cast<uint32_t>(source.Mode() & 0xFFFF) << 16) | (attributes & 0xFFFF);
    return e;
}

ZipWriteSettings NewEntrySettings(const ArchiveAddInfo& info, bool folder, uint64_t size, ArchiveCompression method,
                                  ArchiveEncryption encryption, const ZipPassword& password) {
    const bool smart = info.smartLevel & ArchiveObject::smartCheckEfficiency;
    ZipWriteSettings settings;
    // An empty file is stored only under the smart flag; otherwise it keeps the archive's method.
    settings.method = (info.level == 0 || folder || (smart && size == 0)) ? ArchiveCompression::store : method;
    settings.level = info.level;
    // Folders stay unencrypted even in an archive with a password.
    settings.encryption = (password.Empty() || folder) ? ArchiveEncryption::none : encryption;
    settings.password = password.View();
    return settings;
}

}  // namespace platform::zip
