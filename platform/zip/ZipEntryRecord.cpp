#include "platform/zip/ZipEntryRecord.h"

#include <sys/stat.h>

#include "platform/core/FileAttributes.h"

namespace platform::zip {

uint32_t ZipEntryRecord::Attributes() const {
    uint32_t attributes = externalAttr & 0xFF;
    if (Host() == kHostUnix && attributes == 0) {
        // written on Unix without an attribute word: made from the mode and the name, as ours are
        uint32_t mode = UnixMode();
        if (mode == 0)
            mode = S_IWUSR;  // no mode at all: nothing says that the file is read-only
        if ((mode & S_IFMT) == 0)
            mode |= IsDirectory() ? S_IFDIR : S_IFREG;
        attributes = AttributeWordOfPath(name, static_cast<mode_t>(mode));
    }
    if (IsDirectory())
        attributes |= kAttrDirectory;
    return attributes;
}

uint32_t ZipEntryRecord::UnixMode() const { return Host() == kHostUnix ? externalAttr >> 16 : 0; }

time_t ZipEntryRecord::ModificationTime() const {
    return mtime >= 0 ? static_cast<time_t>(mtime) : DosToUnixTime(dosDate, dosTime);
}

}  // namespace platform::zip
