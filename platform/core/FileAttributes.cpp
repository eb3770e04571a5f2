/*
 * Builds the word from the mode bits and the last part of the path; the three functions each add a
 * step before the one above them.
 */
#include "platform/core/FileAttributes.h"

#include <sys/stat.h>

namespace platform {

uint32_t AttributeWord(std::string_view name, mode_t mode) {
    uint32_t word = 0;
    if (S_ISDIR(mode))
        word |= kAttrDirectory;
    else if (S_ISREG(mode))
        word |= kAttrArchive;
    // Only the owner's bit counts: a regular ".x" of mode 0444 gives 0x20 + 0x01 + 0x02 = 0x23.
    if ((mode & S_IWUSR) == 0)
        word |= kAttrReadOnly;
    if (!name.empty() && name.front() == '.')
        word |= kAttrHidden;
    return word;
}

uint32_t AttributeWordOfPath(const std::string& path, mode_t mode) {
    std::string_view name(path);
    // "/a/.b/" becomes "/a/.b", then ".b", which is hidden; "/" alone stays whole.
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos && name.size() > 1)
        name.remove_prefix(slash + 1);
    return AttributeWord(name, mode);
}

uint32_t GetFileAttributesOf(const std::string& path) {
    struct stat info {};
    // For a link, the mode is its target's but the name is the link's own.
    if (::stat(path.c_str(), &info) != 0)
        return kInvalidAttributes;
    return AttributeWordOfPath(path, info.st_mode);
}

}  // namespace platform
