#pragma once
// Helpers shared by the archive layer's tests: peer programs, file trees and archive bytes.

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/zip/ArchiveCallback.h"
#include "platform/zip/ArchiveModes.h"

namespace ziptest {

// Runs a program (no shell, in a UTF-8 locale, in folder cwd when given) and returns its exit
// status; output receives stdout and stderr.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr, const std::string& cwd = "");

// A set of files: relative name -> content.
using Tree = std::map<std::string, std::string>;

// Text, random bytes, an empty file, a nested folder and a non-ASCII name.
Tree SampleTree();
void WriteTree(const std::string& root, const Tree& tree);
// Every regular file below root, relative name -> content.
Tree ReadTree(const std::string& root);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// Adds every file of the tree (written below root) to a new archive at path.
void WriteArchive(const std::string& path, const std::string& root, const Tree& tree, platform::ArchiveCompression method,
                  platform::ArchiveEncryption encryption, const std::string& password);

// The descriptors of this process open on unnamed files in folder (a spool's temporary file).
std::vector<std::string> UnlinkedFilesIn(const std::string& folder);

// The cause of the archive exception the action throws; 0 when it throws none.
int CauseOf(const std::function<void()>& action);

// Python's zipfile, the Debian interpreter (which sees Debian's modules).
int Python(const std::string& script, const std::vector<std::string>& args, std::string* output = nullptr);
// Python's zipfile tests every entry of the archive (its CRC-32 too) and extracts them into folder.
int PythonTestAndExtract(const std::string& archive, const std::string& folder, const std::string& password,
                         std::string* output = nullptr);

// Raw deflate data of content at level: zlib's stream, and libdeflate's one call.
std::vector<uint8_t> ZlibDeflate(const std::string& content, int level);
std::vector<uint8_t> OneCallDeflate(const std::string& content, int level);

// Raw deflate data inflated by zlib, up to the end of the stream's final block or of the data:
// whether that block came, and how many bytes were left after it.
struct ZlibInflated {
    std::string data;
    bool ended = false;
    size_t unused = 0;
};
ZlibInflated ZlibInflate(const uint8_t* bytes, size_t size);

// The modes' names ("deflate", "aes256"), for test names and failure messages.
std::string ModeName(platform::ArchiveCompression method);
std::string ModeName(platform::ArchiveEncryption encryption);

// Names a test case of a (method, encryption) pair "deflate_aes256", so a test keeps its name.
struct MethodAndCipherName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return ModeName(std::get<0>(info.param)) + "_" + ModeName(std::get<1>(info.param));
    }
};

// A volume callback that answers through a function (yes when none) and remembers the requests.
class ScriptedVolumes : public platform::ArchiveVolumeCallback {
public:
    struct Request {
        platform::ArchiveVolumeCode code;
        uint32_t volume;
        uint64_t value;
    };
    explicit ScriptedVolumes(std::function<bool(const Request&)> answer = nullptr) : m_answer(std::move(answer)) {}
    bool OnVolume(uint64_t value) override {
        requests.push_back({m_code, m_uVolumeNeeded, value});
        return m_answer ? m_answer(requests.back()) : true;
    }
    std::vector<Request> requests;

private:
    std::function<bool(const Request&)> m_answer;
};

}  // namespace ziptest

namespace platform {
inline void PrintTo(ArchiveCompression method, std::ostream* out) { *out << ziptest::ModeName(method); }
inline void PrintTo(ArchiveEncryption encryption, std::ostream* out) { *out << ziptest::ModeName(encryption); }
}  // namespace platform
