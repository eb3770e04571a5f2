/*
 * Builds the name of a split archive's volume by swapping the archive's extension for a numbered
 * one.
 */
#include "platform/zip/ArchiveVolumeNames.h"

#include <cstdio>

namespace platform {

std::string ArchiveSplitExt(uint32_t volume) {
    if (volume == 0)
        return ".zip";
    char ext[16];
    std::snprintf(ext, sizeof ext, volume <= 99 ? ".z%.2u" : ".z%u", volume);
    return ext;
}

std::string ArchiveSplitVolumePath(const std::string& archivePath, uint32_t volume) {
    if (volume == 0)
        return archivePath;
    const size_t slash = archivePath.rfind('/');
    const size_t dot = archivePath.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/c" becomes "a.b/c.z01".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExt ? archivePath.substr(0, dot) : archivePath) + ArchiveSplitExt(volume);
}

}  // namespace platform
