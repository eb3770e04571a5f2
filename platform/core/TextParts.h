#pragma once
// Taking a path apart by its text, trimming blanks and telling UTF-8: small helpers that the
// platform and everything above it share. Nothing here touches the file system.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The folder that holds the path's last part, without a trailing '/': "/a/b/c" -> "/a/b",
// "/a/b/" -> "/a/b", "/a" -> "/", "/" -> "/", "name" -> "" (no folder in the text).
std::string FolderOf(std::string_view path);
// What follows the last '/': "/a/b/c.txt" -> "c.txt", "/a/b/" -> "", "name" -> "name".
std::string LastPart(std::string_view path);
// The path with "." and ".." and repeated '/' resolved by their text alone (links are not looked
// at); a trailing '/' stays.
std::string NormalPath(const std::string& path);

// The one trim: the text without white space (space, \t \n \v \f \r: isspace in the C locale)
// at the ends named.
enum class TrimEnds { Both, Front, Back };
std::string_view TrimSpace(std::string_view text, TrimEnds ends = TrimEnds::Both);
// TrimSpace as a string of its own.
inline std::string Trimmed(std::string_view text) { return std::string(TrimSpace(text)); }

// A hash of the text that stays the same across builds and machines (FNV-1a, 64 bits), for names
// made from texts that must not change.
uint64_t TextHash(std::string_view text);

// The length of the UTF-8 sequence that starts at text[at] (1 for ASCII), or 0 when the bytes there
// are not valid UTF-8 as strict decoders (Python's, Qt's) take it: no overlong forms, no
// surrogates, nothing above U+10FFFF, no cut sequence.
size_t Utf8SequenceLength(std::string_view text, size_t at);
bool IsValidUtf8(std::string_view text);

}  // namespace platform
