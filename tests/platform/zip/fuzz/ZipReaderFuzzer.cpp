// libFuzzer target for the archive reader: any bytes, opened as an archive, listed, searched,
// tested and extracted, must give an answer or a CZipException, never a crash or a hang.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/zip/ArchiveObject.h"

using platform::ArchiveEntryInfo;
using platform::ArchiveObject;
using platform::CZipException;

namespace {

// The limits keep one input's work bounded: a few bytes can announce a huge entry count or size.
constexpr uint64_t kMaxEntries = 64;
constexpr uint64_t kMaxTested = 16u << 20;
// Extraction writes to disk, so its limit, 1 MiB, is lower than the 16 MiB for testing.
constexpr uint64_t kMaxExtracted = 1u << 20;

// The extraction folder of this process, removed when it exits.
class OutputFolderHolder {
public:
    OutputFolderHolder() {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards
        // it holds the folder's real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "qbzipfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            __builtin_trap();
        m_path = pattern;
    }
    ~OutputFolderHolder() {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& OutputFolder() {
    static const OutputFolderHolder folder;
    return folder.Path();
}

void Exercise(ArchiveObject& archive) {
    archive.ArchiveSetPassword("pw");
    const uint64_t count = std::min(archive.ArchiveGetEntryCount(), kMaxEntries);
    for (uint64_t i = 0; i < count; ++i) {
        ArchiveEntryInfo info;
        // The index is below the entry count, so a refusal here is a contradiction in the reader;
        // the trap makes libFuzzer record it.
        if (!archive.ArchiveGetEntryInfo(info, i))
            __builtin_trap();
        archive.ArchiveFindEntry(info.GetName(), platform::ArchiveCaseMode::insensitive, true);
        // The catch is inside the loop so that one bad entry does not hide the later ones. A
        // failed test skips the extraction of the same entry.
        try {
            if (info.m_uUncomprSize <= kMaxTested)
                archive.ArchiveTestEntry(i);
            if (info.m_uUncomprSize <= kMaxExtracted)
                archive.ArchiveExtractEntry(i, OutputFolder() + "/out");
        } catch (const CZipException&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("archive", 0);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size))
        __builtin_trap();
    {
        // The inner scope destroys the archive object before its descriptor is closed and its
        // output removed.
        ArchiveObject archive;
        try {
            archive.ArchiveOpen("/proc/self/fd/" + std::to_string(fd));
            Exercise(archive);
        } catch (const CZipException&) {
        }
    }
    close(fd);
    std::error_code ec;
    std::filesystem::remove_all(OutputFolder() + "/out", ec);
    return 0;
}
