// zipbench: drives the archive layer the way the backup engine and the restore do, for the
// benchmark and the interoperability tests.
//
//   zipbench create ARCHIVE FOLDER [--level N] [--method store|deflate|bzip2]
//                                  [--password P (--aes|--trad)] [--volume-size BYTES]
//   (--volume-size: a split archive, ARCHIVE being its last volume)
//   zipbench list ARCHIVE
//   zipbench test ARCHIVE [--password P]
//   zipbench extract ARCHIVE FOLDER [--password P]
//
// Exit status 0 only on success; errors name the cause.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/zip/ArchiveObject.h"

namespace fs = std::filesystem;
using platform::ArchiveEntryInfo;
using platform::ArchiveObject;
using platform::CZipException;

namespace {

struct Options {
    std::vector<std::string> args;
    int level = -1;
    platform::ArchiveCompression method = platform::ArchiveCompression::deflate;
    std::string password;
    platform::ArchiveEncryption encryption = platform::ArchiveEncryption::none;
    uint64_t volumeSize = 0;
};

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: zipbench create ARCHIVE FOLDER [--level N] [--method store|deflate|bzip2]\n"
                 "                       [--password P (--aes|--trad)] [--volume-size BYTES]\n"
                 "       zipbench list ARCHIVE\n"
                 "       zipbench test ARCHIVE [--password P]\n"
                 "       zipbench extract ARCHIVE FOLDER [--password P]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    using platform::ArchiveCompression;
    const std::map<std::string, ArchiveCompression> methods = {
        {"store", ArchiveCompression::store}, {"deflate", ArchiveCompression::deflate}, {"bzip2", ArchiveCompression::bzip2}};
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (++i >= argc)
                Usage();
            return argv[i];
        };
        if (a == "--level") {
            o.level = std::stoi(value());
        } else if (a == "--method") {
            const auto it = methods.find(value());
            if (it == methods.end())
                Usage();
            o.method = it->second;
        } else if (a == "--password") {
            o.password = value();
        } else if (a == "--aes") {
            o.encryption = platform::ArchiveEncryption::aes256;
        } else if (a == "--trad") {
            o.encryption = platform::ArchiveEncryption::traditional;
        } else if (a == "--volume-size") {
            o.volumeSize = std::stoull(value());
        } else if (a.starts_with("--")) {
            Usage();
        } else {
            o.args.push_back(a);
        }
    }
    if (!o.password.empty() && o.encryption == platform::ArchiveEncryption::none && std::string(argv[1]) == "create")
        Usage();
    return o;
}

// Files (and empty folders) below root, in name order, with their names relative to root.
std::vector<std::pair<std::string, std::string>> Collect(const std::string& root) {
    std::vector<std::pair<std::string, std::string>> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        const std::string relative = fs::relative(p, root).generic_string();
        if (it->is_symlink())
            continue;
        if (it->is_regular_file() || (it->is_directory() && fs::is_empty(p)))
            items.emplace_back(p.string(), relative);
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return items;
}

int Create(const Options& o) {
    if (o.args.size() != 2)
        Usage();
    ArchiveObject archive;
    if (o.volumeSize != 0)
        archive.ArchiveOpen(o.args[0], platform::ArchiveOpenMode::createVolumes, o.volumeSize);
    else
        archive.ArchiveOpen(o.args[0], platform::ArchiveOpenMode::create);
    archive.ArchiveSetCompressionMethod(o.method);
    if (!o.password.empty()) {
        archive.ArchiveSetPassword(o.password);
        archive.ArchiveSetEncryption(o.encryption);
    }
    for (const auto& [path, name] : Collect(o.args[1]))
        archive.ArchiveAddFile(path, name, o.level, 7, 65536);
    archive.ArchiveClose();
    return 0;
}

int List(const Options& o) {
    if (o.args.size() != 1)
        Usage();
    ArchiveObject archive;
    archive.ArchiveOpen(o.args[0]);
    ArchiveEntryInfo info;
    for (uint64_t i = 0; archive.ArchiveGetEntryInfo(info, i); ++i)
        std::printf("%12" PRIu64 " %12" PRIu64 " %08x m%-2u e%-3d %s\n", info.m_uUncomprSize, info.m_uComprSize,
                    info.m_uCrc32, static_cast<unsigned>(info.m_method), static_cast<int>(info.m_encryptionMethod), info.GetName().c_str());
    return 0;
}

int TestOrExtract(const Options& o, bool extract) {
    if (o.args.size() != (extract ? 2u : 1u))
        Usage();
    ArchiveObject archive;
    archive.ArchiveOpen(o.args[0]);
    archive.ArchiveSetPassword(o.password);
    int failures = 0;
    ArchiveEntryInfo info;
    for (uint64_t i = 0; archive.ArchiveGetEntryInfo(info, i); ++i) {
        try {
            if (extract)
                archive.ArchiveExtractEntry(i, o.args[1], true, "", 65536);
            else
                archive.ArchiveTestEntry(i, 65536);
        } catch (const CZipException& e) {
            std::fprintf(stderr, "zipbench: %s: %s [cause %d]\n", info.GetName().c_str(),
                         platform::ArchiveErrorText(e).c_str(), e.m_iCause);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        Usage();
    const std::string command = argv[1];
    const Options o = Parse(argc, argv);
    try {
        if (command == "create")
            return Create(o);
        if (command == "list")
            return List(o);
        if (command == "test")
            return TestOrExtract(o, false);
        if (command == "extract")
            return TestOrExtract(o, true);
    } catch (const CZipException& e) {
        std::fprintf(stderr, "zipbench: %s [cause %d]\n", platform::ArchiveErrorText(e).c_str(), e.m_iCause);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zipbench: %s\n", e.what());
        return 1;
    }
    Usage();
}
