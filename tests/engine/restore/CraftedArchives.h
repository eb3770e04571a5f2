#pragma once
// Archives made by hand as a backup run makes them (each root's files under the root's id, the
// catalogue naming them whatever their names, project.cfg left out), for restores of what a run
// would never write: names leading out, relative roots, damaged data, entries left out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "tests/engine/restore/RestoreHome.h"

namespace testsupport {

// The end of a backup's archive name: the project's name goes before it.
constexpr const char* kArchiveStamp = "_m12-13-2026_10#00#00.zip";

// A file of a crafted catalogue: its place below the root and its bytes.
struct CraftedFile {
    std::string folder;
    std::string name;
    std::string content;
    bool stored = true;  // the archive holds it
};

using CraftedRoots = std::vector<std::pair<std::string, std::vector<CraftedFile>>>;

// Stored, not deflated, so that a test can damage a file's bytes; with a password, each file is
// encrypted with the traditional cipher.
inline void CraftArchive(const RestoreHome& m, const std::string& archive, const CraftedRoots& roots,
                         const std::string& password = "") {
    namespace fs = std::filesystem;
    const std::string work = m.home.dir / "craft";
    fs::create_directories(work);
    CBkProjectFileList catalogue;
    catalogue.PwdExists = !password.empty();
    platform::ArchiveObject zip;
    ASSERT_TRUE(zip.ArchiveOpen(archive, platform::ArchiveOpenMode::create));
    uint32_t id = 0;
    for (const auto& [path, files] : roots) {
        auto folder = std::make_unique<CBkFileListFolder>(&catalogue, path, ++id);
        for (const CraftedFile& file : files) {
            CBkFileEntry entry;
            entry.Folder = file.folder;
            entry.FileName = file.name;
            entry.Size = static_cast<int64_t>(file.content.size());
            entry.Time = platform::Time(1700000000);
            CBkFileListFolder::SetHashes(entry);
            folder->AppendEntry(entry);
            if (!file.stored)
                continue;
            const std::string source = work + "/source";
            std::ofstream(source, std::ios::binary | std::ios::trunc) << file.content;
            const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
            platform::ArchiveAddInfo info;
            info.sourcePath = source;
            info.nameInArchive = std::to_string(id) + "/" + file.folder + file.name;
            info.level = 0;
            if (!password.empty()) {
                zip.ArchiveSetPassword(password);
                ASSERT_TRUE(zip.ArchiveSetEncryption(platform::ArchiveEncryption::traditional));
            }
            ASSERT_TRUE(zip.ArchiveAddFileWithInfo(info));
        }
        catalogue.Folders.push_back(std::move(folder));
    }
    ASSERT_TRUE(catalogue.Save(work + "/LastFilesList.lst", archive)) << catalogue.GetError().Text();
    zip.ArchiveSetPassword();
    ASSERT_TRUE(zip.ArchiveSetEncryption(platform::ArchiveEncryption::none));
    ASSERT_TRUE(zip.ArchiveAddFile(work + "/LastFilesList.lst", "LastFilesList.lst"));
    zip.ArchiveClose();
}

// Flips one byte of the first place where `content` lies in the file.
inline void Damage(const std::string& path, const std::string& content) {
    std::string bytes = ReadAll(path);
    const size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    bytes[at + content.size() / 2] ^= 0x55;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Flips one byte in the middle of the data of the entry named `name` (its local header found by
// the name, which lies in clear also when the data is encrypted).
inline void DamageEntry(const std::string& path, const std::string& name, uint64_t dataSize) {
    std::string bytes = ReadAll(path);
    const size_t at = bytes.find(name);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 30u);
    const size_t header = at - 30;
    const auto u16 = [&](size_t offset) {
        return static_cast<size_t>(static_cast<unsigned char>(bytes[offset])) |
               static_cast<size_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
    };
    const size_t data = header + 30 + u16(header + 26) + u16(header + 28);
    bytes[data + 12 + dataSize / 2] ^= 0x55;  // past the cipher's 12-byte header
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testsupport
