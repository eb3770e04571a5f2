/*
 * Turns the files of a Tree into a volume set and a volume set back into a Tree, so that a test
 * can compare the two. WriteSplit takes only the names from its tree and reads the content from
 * disk below root, so the files must be there first. ReadBack returns all that ReadTree finds in
 * out, so leftovers there would count too.
 */
#pragma once
// Split archives for the split archives' tests: written with ours, read back with ours, and the
// volume files of one archive.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"

namespace ziptest {

const char* const kPassword = "pa55 word";
constexpr uint64_t kVolume = 64 * 1024;

// The volume files of a split archive, first to last.
inline std::vector<std::string> VolumeFiles(const std::string& archive) {
    std::vector<std::string> files;
    // Drops a four-character extension: "a.zip" gives "a", then "a.z01".
    const std::string stem = archive.substr(0, archive.size() - 4);
    for (unsigned n = 1;; ++n) {
        char ext[16];
        std::snprintf(ext, sizeof ext, n <= 99 ? ".z%02u" : ".z%u", n);
        // The first number without a file ends the list, so volumes behind a gap are not seen.
        if (!std::filesystem::exists(stem + ext))
            break;
        files.push_back(stem + ext);
    }
    // The last volume bears the archive's own name, so it follows the numbered ones.
    files.push_back(archive);
    return files;
}

inline void WriteSplit(const std::string& archive, const std::string& root, const Tree& tree, uint64_t volumeSize,
                       uint64_t shortfall, platform::ArchiveEncryption encryption,
                       platform::ArchiveVolumeCallback* callback = nullptr,
                       platform::ArchiveCompression method = platform::ArchiveCompression::deflate) {
    platform::ArchiveObject writer;
    writer.ArchiveSetVolumeCallback(callback, 3);
    // A failed assertion returns from this function only; the calling test runs on.
    ASSERT_TRUE(writer.ArchiveOpen(archive, platform::ArchiveOpenMode::createVolumes, volumeSize, shortfall));
    writer.ArchiveSetCompressionMethod(method);
    if (encryption != platform::ArchiveEncryption::none) {
        writer.ArchiveSetPassword(kPassword);
        writer.ArchiveSetEncryption(encryption);
    }
    for (const auto& [name, content] : tree)
        writer.ArchiveAddFile(root + "/" + name, name);
    writer.ArchiveClose();
}

// Tests and extracts every entry with ours.
inline Tree ReadBack(const std::string& archive, const std::string& out, const std::string& password = kPassword,
                     platform::ArchiveVolumeCallback* callback = nullptr) {
    platform::ArchiveObject reader;
    reader.ArchiveSetVolumeCallback(callback, 3);
    reader.ArchiveOpen(archive);
    reader.ArchiveSetPassword(password);
    for (uint64_t i = 0; i < reader.ArchiveGetEntryCount(); ++i) {
        EXPECT_TRUE(reader.ArchiveTestEntry(i));
        EXPECT_TRUE(reader.ArchiveExtractEntry(i, out));
    }
    return ReadTree(out);
}

}  // namespace ziptest
