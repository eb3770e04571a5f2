#include "platform/core/FileAttributes.h"

#include <sys/stat.h>

namespace platform {

uint32_t AttributeWord(std::string_view name, mode_t mode) {
    uint32_t word = 0;
    if (S_ISDIR(mode))
        word |= kAttrDirectory;
    else if (S_ISREG(mode))
        word |= kAttrArchive;
    if ((mode & S_IWUSR) == 0)
        word |= kAttrReadOnly;
    if (!name.empty() && name.front() == '.')
        word |= kAttrHidden;
    return word;
}

uint32_t GetFileAttributesOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return kInvalidAttributes;
    const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    std::string_view name(path);
    if (slash != std::string::npos)
        name.remove_prefix(slash + 1);
    return AttributeWord(name, info.st_mode);
}

}  // namespace platform
