#pragma once
// What the fuzz targets of the file loaders share: a folder of the process to put the input in as a
// file, and the save-load-save check (what a loader accepted and saved must load again and save to
// the same bytes: otherwise each save of the program would change the file a little more).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

// A folder of this process for the target's files, removed when the process exits.
class WorkFolder {
public:
    static const std::string& Path() {
        static const WorkFolder folder;
        return folder.m_path;
    }
    ~WorkFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

private:
    WorkFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            __builtin_trap();
        m_path = pattern;
    }
    std::string m_path;
};

// Stops the run as a crash, which libFuzzer reports with its input and the seed replay test fails on.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        Fail("cannot write " + path);
}

// The file's bytes; "" for a missing file.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The second save's bytes must equal the first's.
inline void ExpectSameSave(const std::string& first, const std::string& second, const std::string& what) {
    if (first != second)
        Fail(what + ": a save of what was loaded from the first save differs from the first save\n--- first\n" + first +
             "\n--- second\n" + second);
}

}  // namespace fuzzsupport
