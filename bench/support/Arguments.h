#pragma once
// What the command-line drivers of the benchmarks do with their arguments alike.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace bench {

// The path made absolute and normal, without a trailing "/" (but "/" itself).
inline std::string AbsolutePath(const std::string& path) {
    std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return absolute;
}

// The first line of a password file, without its line break; nothing when it cannot be read.
inline std::optional<std::string> ReadPasswordFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace bench
