#pragma once
// Taking a path apart by its text, and trimming blanks: small helpers that the platform and
// everything above it share. Nothing here touches the file system.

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

// The text without blanks (space, tab, CR, LF) at either end.
std::string Trimmed(std::string_view text);
// The text from its first character that is not white space (as isspace says).
std::string_view SkipLeadingSpace(std::string_view text);

}  // namespace platform
