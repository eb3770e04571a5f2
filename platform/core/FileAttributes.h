#pragma once
// The attribute word that catalogues and archives store for a file, made from what Linux knows of it:
// read-only is an owner without write permission, hidden is a name that starts with ".", every
// regular file carries the archive bit, and the system bit is never set.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
// The word of a file whose attributes could not be queried.
inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

// The word of a file or folder called `name` with the stat mode `mode`.
uint32_t AttributeWord(std::string_view name, mode_t mode);

// The word of the file or folder at `path` (a folder's path may end with "/") whose stat mode is known.
uint32_t AttributeWordOfPath(const std::string& path, mode_t mode);

// The word of the file or folder at `path`, links followed; kInvalidAttributes when it cannot be queried.
uint32_t GetFileAttributesOf(const std::string& path);

}  // namespace platform
