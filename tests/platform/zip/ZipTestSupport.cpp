/*
 * Builds sample files, archives and raw deflate data for the zip tests, and checks results by
 * means independent of the archive code: zlib, libdeflate, Python's zipfile and external programs.
 * A test usually describes its files as a Tree, puts them on disk, archives them from there and
 * compares what is extracted with the same Tree. The helpers share no state. Setup that fails here
 * throws std::runtime_error, while an external program's failure comes back as its status.
 */
#include "ZipTestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace ziptest {

// Both output arguments receive the same string, so the program's two outputs end up in one text.
// A null output drops that text; otherwise it replaces what the caller's string held.
int RunProgram(const std::vector<std::string>& argv, std::string* output, const std::string& cwd) {
    std::string text;
    const int status = testsupport::RunProgram(argv, &text, &text, cwd);
    if (output)
        *output = std::move(text);
    return status;
}

Tree SampleTree() {
    std::mt19937 rng(42);
    std::string random(300000, '\0');
    for (char& c : random)
        c = static_cast<char>(rng());
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + " of a text that compresses well\n";
    // The last name is split into two literals because 'a' is a hex digit: written in one piece,
    // the escape \xb1 would take it in as well.
    return {
        {"text.txt", text},
        {"random.bin", random},
        {"empty.txt", ""},
        {"deep/er/folder/small.txt", "small"},
        {"caf\xc3\xa9/\xc3\xb1" "ame.txt", "non-ASCII name"},
    };
}

void WriteTree(const std::string& root, const Tree& tree) {
    for (const auto& [name, content] : tree) {
        const fs::path p = fs::path(root) / name;
        fs::create_directories(p.parent_path());
        WriteBytes(p.string(), content);
    }
}

// Directories are not recorded, so an empty one leaves no trace in the result. Names are relative
// to root with forward slashes, which lets the result be compared directly with the Tree that was
// written.
Tree ReadTree(const std::string& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            tree[fs::relative(entry.path(), root).generic_string()] = ReadBytes(entry.path().string());
    }
    return tree;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// The tree supplies the names, while the bytes come from the files under root, so WriteTree has to
// run first. Method, password and encryption are set before the first file is added.
void WriteArchive(const std::string& path, const std::string& root, const Tree& tree, platform::ArchiveCompression method,
                  platform::ArchiveEncryption encryption, const std::string& password) {
    platform::ArchiveObject archive;
    archive.ArchiveOpen(path, platform::ArchiveOpenMode::create);
    archive.ArchiveSetCompressionMethod(method);
    archive.ArchiveSetPassword(password);
    archive.ArchiveSetEncryption(encryption);
    for (const auto& [name, content] : tree)
        archive.ArchiveAddFile(root + "/" + name, name);
    archive.ArchiveClose();
}

// With -c, Python puts "-c" in sys.argv[0], so args start at sys.argv[1].
int Python(const std::string& script, const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, output);
}

// Negative window bits make a raw deflate stream with no zlib header or checksum, the form a zip
// entry holds. The output buffer has deflateBound's size, so a single Z_FINISH call is enough to
// reach the end.
std::vector<uint8_t> ZlibDeflate(const std::string& content, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflate cannot start");
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(content.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // The state is released before the result is checked, so the throw below does not leak it.
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

std::vector<uint8_t> OneCallDeflate(const std::string& content, int level) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    if (!c)
        throw std::runtime_error("libdeflate cannot start");
    std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, content.size()));
    // The argument is evaluated first: the data is compressed into the full-size buffer, which is
    // then cut to the number of bytes written.
    out.resize(libdeflate_deflate_compress(c, content.data(), content.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// Damaged or short data does not throw; the caller learns of it from ended, and from unused how
// many input bytes were left over.
ZlibInflated ZlibInflate(const uint8_t* bytes, size_t size) {
    ZlibInflated result;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("inflate cannot start");
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(size);
    uint8_t out[65536];
    int rc = Z_OK;
    // Z_OK means there may be more to do. Output of 100,000 bytes comes as 65,536 and then 34,464.
    // If the input stops short, a call that can make no progress returns Z_BUF_ERROR, which ends
    // the loop with ended false.
    while (rc == Z_OK) {
        z.next_out = out;
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        result.data.append(reinterpret_cast<const char*>(out), sizeof out - z.avail_out);
    }
    result.ended = rc == Z_STREAM_END;
    result.unused = z.avail_in;
    inflateEnd(&z);
    return result;
}

// testzip reads each entry and returns the name of the first bad one; sys.exit with a string
// prints it and gives status 1. An empty password skips setpassword. Python's zipfile decrypts
// only the traditional encryption, so AES archives need another reader.
int PythonTestAndExtract(const std::string& archive, const std::string& folder, const std::string& password,
                         std::string* output) {
    const char* const script = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
if sys.argv[3]:
    z.setpassword(sys.argv[3].encode())
bad = z.testzip()
if bad is not None:
    sys.exit('bad entry ' + bad)
z.extractall(sys.argv[2])
)";
    return Python(script, {archive, folder, password}, output);
}

std::string ModeName(platform::ArchiveCompression method) {
    switch (method) {
    case platform::ArchiveCompression::store: return "store";
    case platform::ArchiveCompression::deflate: return "deflate";
    case platform::ArchiveCompression::bzip2: return "bzip2";
    }
    return "method" + std::to_string(static_cast<int>(method));
}

std::string ModeName(platform::ArchiveEncryption encryption) {
    switch (encryption) {
    case platform::ArchiveEncryption::traditional: return "traditional";
    case platform::ArchiveEncryption::aes128: return "aes128";
    case platform::ArchiveEncryption::aes192: return "aes192";
    case platform::ArchiveEncryption::aes256: return "aes256";
    case platform::ArchiveEncryption::none: return "none";
    }
    return "encryption" + std::to_string(static_cast<int>(encryption));
}

// Returns 0 when the action finishes normally. Exceptions of other types pass through to the
// caller.
int CauseOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::CZipException& e) {
        return e.m_iCause;
    }
    return 0;
}

// On Linux the link of an open descriptor whose file has been unlinked reads as the old path
// followed by " (deleted)". The /proc paths returned can still be opened to read such a file while
// its descriptor stays open.
std::vector<std::string> UnlinkedFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        // The added slash keeps /tmp/ab from matching the folder /tmp/a. The folder must be
        // spelled as the kernel reports it, absolute and with symbolic links resolved.
        if (!ec && target.rfind(folder + "/", 0) == 0 && target.find(" (deleted)") != std::string::npos)
            found.push_back(fd.path().string());
    }
    return found;
}

}  // namespace ziptest
