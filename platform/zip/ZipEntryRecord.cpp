#include "platform/zip/ZipEntryRecord.h"

#include <sys/stat.h>

namespace platform::zip {

uint32_t ZipEntryRecord::Attributes() const {
    uint32_t attributes = externalAttr & 0xFF;
    if (Host() == kHostUnix && attributes == 0) {
        // written on Unix without an attribute word: derive it the way ours are made
        const uint32_t mode = UnixMode();
        if (S_ISDIR(mode))
            attributes |= 0x10;
        else
            attributes |= 0x20;
        if (mode && !(mode & S_IWUSR))
            attributes |= 0x01;
    }
    if (IsDirectory())
        attributes |= 0x10;
    return attributes;
}

uint32_t ZipEntryRecord::UnixMode() const { return Host() == kHostUnix ? externalAttr >> 16 : 0; }

time_t ZipEntryRecord::ModificationTime() const {
    return mtime >= 0 ? static_cast<time_t>(mtime) : DosToUnixTime(dosDate, dosTime);
}

}  // namespace platform::zip
