// zipbench: drives the archive layer the way the backup engine and the restore do, for the
// benchmark and the interoperability tests.
//
//   zipbench create ARCHIVE FOLDER [--level 0-9] [--method store|deflate|bzip2]
//                                  [--password P (--aes|--trad)] [--volume-size BYTES]
//                                  [--threads N]
//   (--volume-size: a split archive, ARCHIVE being its last volume; --threads: how many
//   threads deflate a large file, 1 to 1024, every usable core by default)
//   zipbench list ARCHIVE
//   zipbench test ARCHIVE [--password P]
//   zipbench extract ARCHIVE FOLDER [--password P] [--threads N]
//   (--threads: how many entries are decompressed at once, as for create)
//   zipbench keys [--seconds N] [--path lanes|lanes-avx2|lanes-avx512|sha-extensions|all]
//   (AES-256 keys derived on this thread, each with a fresh salt as an entry's: keys per second;
//   --path: on that PBKDF2 path, or on each this processor runs, one key at a time and eight at
//   once, rather than as the archive derives them)
//
// Exit status 0 on success, 1 when the archive layer fails (the cause is named), 2 for a
// command line it cannot take. A create that fails leaves no archive and no volume behind.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <openssl/rand.h>

#include "bench/support/Usage.h"
#include "platform/zip/ArchiveAddAhead.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "platform/zip/ZipAesCrypt.h"
#include "platform/zip/ZipPbkdf2.h"

namespace fs = std::filesystem;
using platform::ArchiveCompression;
using platform::ArchiveEncryption;
using platform::ArchiveEntryInfo;
using platform::ArchiveObject;
using platform::CZipException;

namespace {

// Info-ZIP's zip takes no smaller volumes either.
constexpr uint64_t kMinVolumeSize = 64 * 1024;

const char* const kUsage =
    "usage: zipbench create ARCHIVE FOLDER [--level 0-9] [--method store|deflate|bzip2]\n"
    "                       [--password P (--aes|--trad)] [--volume-size BYTES (65536 or more)]\n"
    "                       [--threads N (1-1024; default: every usable core)]\n"
    "       zipbench list ARCHIVE\n"
    "       zipbench test ARCHIVE [--password P]\n"
    "       zipbench extract ARCHIVE FOLDER [--password P] [--threads N (as for create)]\n"
    "       zipbench keys [--seconds N (1-3600; default 3)]\n"
    "                     [--path lanes|lanes-avx2|lanes-avx512|sha-extensions|all]\n"
    "       zipbench --help\n";

[[noreturn]] void Usage(const std::string& problem = {}) {
    bench::ExitWithUsage("zipbench", kUsage, problem);
}

struct Options {
    std::string command;
    std::vector<std::string> args;
    int level = -1;
    ArchiveCompression method = ArchiveCompression::deflate;
    std::string password;
    ArchiveEncryption encryption = ArchiveEncryption::none;
    uint64_t volumeSize = 0;
    unsigned threads = 0;  // every core this process may use
    unsigned seconds = 3;  // keys: how long to derive
    std::string path;      // keys: a PBKDF2 path, "all", or none: as an entry derives
};

// The whole text as a number from min to max, else a usage error.
template <class T>
T Number(const std::string& option, const std::string& text, T min, T max) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        Usage(option + " takes a number from " + std::to_string(min) + " to " + std::to_string(max) + ", not \"" +
              text + "\"");
    return value;
}

Options Parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
    }
    if (argc < 2)
        Usage();
    Options o;
    o.command = argv[1];
    const std::map<std::string, size_t> arguments = {{"create", 2}, {"list", 1}, {"test", 1}, {"extract", 2}, {"keys", 0}};
    if (!arguments.contains(o.command))
        Usage("no command \"" + o.command + "\"");
    const bool create = o.command == "create";
    const std::map<std::string, ArchiveCompression> methods = {
        {"store", ArchiveCompression::store}, {"deflate", ArchiveCompression::deflate}, {"bzip2", ArchiveCompression::bzip2}};
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (++i >= argc)
                Usage(a + " needs a value");
            return argv[i];
        };
        if (a == "--password") {
            o.password = value();
        } else if (a == "--threads" && (create || o.command == "extract")) {
            o.threads = Number(a, value(), 1u, 1024u);
        } else if (a == "--seconds" && o.command == "keys") {
            o.seconds = Number(a, value(), 1u, 3600u);
        } else if (a == "--path" && o.command == "keys") {
            o.path = value();
        } else if (!a.starts_with("--")) {
            o.args.push_back(a);
        } else if (!create) {
            Usage(a + " is an option of create only");
        } else if (a == "--level") {
            o.level = Number(a, value(), 0, 9);
        } else if (a == "--method") {
            const std::string name = value();
            const auto it = methods.find(name);
            if (it == methods.end())
                Usage("no compression method \"" + name + "\"");
            o.method = it->second;
        } else if (a == "--aes") {
            o.encryption = ArchiveEncryption::aes256;
        } else if (a == "--trad") {
            o.encryption = ArchiveEncryption::traditional;
        } else if (a == "--volume-size") {
            o.volumeSize = Number(a, value(), kMinVolumeSize, std::numeric_limits<uint64_t>::max());
        } else {
            Usage("no option " + a);
        }
    }
    if (o.args.size() != arguments.at(o.command))
        Usage(o.command + " takes " + std::to_string(arguments.at(o.command)) + " arguments");
    if (create && o.password.empty() != (o.encryption == ArchiveEncryption::none))
        Usage("--password goes with --aes or --trad, and they with it");
    return o;
}

std::string EncryptionName(ArchiveEncryption encryption) {
    switch (encryption) {
    case ArchiveEncryption::none: return "none";
    case ArchiveEncryption::traditional: return "traditional";
    case ArchiveEncryption::aes128: return "AES-128";
    case ArchiveEncryption::aes192: return "AES-192";
    case ArchiveEncryption::aes256: return "AES-256";
    }
    return "AES (strength " + std::to_string(static_cast<int>(encryption)) + ")";
}

std::string MethodName(ArchiveCompression method) {
    switch (method) {
    case ArchiveCompression::store: return "store";
    case ArchiveCompression::deflate: return "deflate";
    case ArchiveCompression::bzip2: return "bzip2";
    }
    return "method " + std::to_string(static_cast<unsigned>(method));
}

// One file or empty folder to add.
struct Item {
    std::string path;
    std::string name;  // relative to the root
    bool folder = false;
};

// Files (and empty folders) below root, in name order, with their names relative to root.
std::vector<Item> Collect(const std::string& root) {
    std::vector<Item> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        // lexical: fs::relative resolves every path through the file system, which costs more than
        // adding a small file
        const std::string relative = p.lexically_relative(root).generic_string();
        if (it->is_symlink())
            continue;
        if (it->is_regular_file())
            items.push_back({p.string(), relative, false});
        else if (it->is_directory() && fs::is_empty(p))
            items.push_back({p.string(), relative, true});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    return items;
}

// Counts the volumes a split archive is written in, so that a failed create can remove them.
class VolumeCounter : public platform::ArchiveVolumeCallback {
public:
    bool OnVolume(uint64_t) override {
        written = std::max(written, m_uVolumeNeeded);
        return true;
    }
    uint32_t written = 1;
};

// Gives up the archive and removes what it wrote unless the create completed.
class CreatedFiles {
public:
    CreatedFiles(ArchiveObject& archive, const std::string& path, bool split, const VolumeCounter& volumes)
        : m_archive(archive), m_path(path), m_split(split), m_volumes(volumes) {}
    ~CreatedFiles() {
        if (m_complete)
            return;
        m_archive.ArchiveClose(platform::ArchiveCloseMode::afterException);  // never throws
        std::error_code ignored;  // what cannot be removed is not there
        if (!m_split) {
            fs::remove(m_path, ignored);
            return;
        }
        // the last volume takes the archive's name only once the archive is complete
        for (uint32_t volume = 1; volume <= m_volumes.written; ++volume)
            fs::remove(platform::ArchiveSplitVolumePath(m_path, volume), ignored);
    }
    void Complete() { m_complete = true; }

private:
    ArchiveObject& m_archive;
    std::string m_path;
    bool m_split;
    const VolumeCounter& m_volumes;
    bool m_complete = false;
};

int Create(const Options& o) {
    const std::string& path = o.args[0];
    const auto items = Collect(o.args[1]);  // before anything is created
    VolumeCounter volumes;
    ArchiveObject archive;
    archive.ArchiveSetWorkerThreads(o.threads);
    archive.ArchiveSetVolumeCallback(&volumes, ArchiveObject::volumeSplit);
    if (o.volumeSize != 0)
        archive.ArchiveOpen(path, platform::ArchiveOpenMode::createVolumes, o.volumeSize);
    else
        archive.ArchiveOpen(path, platform::ArchiveOpenMode::create);
    CreatedFiles created(archive, path, o.volumeSize != 0, volumes);
    archive.ArchiveSetCompressionMethod(o.method);
    archive.ArchiveSetPassword(o.password);
    archive.ArchiveSetEncryption(o.encryption);
    // As the backup run adds files: the next ones tested, read and compressed ahead on the
    // archive's workers while the writing thread writes (folders are added in their turn).
    std::unique_ptr<platform::ArchiveAddAhead> ahead = platform::ArchiveAddAhead::For(archive);
    const auto info = [&o](const std::string& file, const std::string& name) {
        platform::ArchiveAddInfo add;
        add.sourcePath = file;
        add.nameInArchive = name;
        add.level = o.level;
        return add;
    };
    size_t queued = 0;
    for (const Item& item : items) {
        if (!ahead || item.folder) {
            archive.ArchiveAddFile(item.path, item.name, o.level, 7, 65536);
            continue;
        }
        for (; queued < items.size() && ahead->HasRoom(); ++queued) {
            if (!items[queued].folder)
                ahead->Queue(info(items[queued].path, items[queued].name));
        }
        platform::ArchiveAddAhead::File& made = ahead->Take();
        if (!made.tested.status)
            throw CZipException(CZipException::fileError, made.tested.status.GetError());
        platform::ArchiveAddInfo add = info(item.path, item.name);
        add.openedSource = &made.tested.file;
        add.prepared = made.prepared.get();
        archive.ArchiveAddFileWithInfo(add);
    }
    ahead.reset();
    archive.ArchiveClose();
    created.Complete();
    return 0;
}

int List(const Options& o) {
    ArchiveObject archive;
    archive.ArchiveOpen(o.args[0]);
    ArchiveEntryInfo info;
    for (uint64_t i = 0; archive.ArchiveGetEntryInfo(info, i); ++i)
        std::printf("%12" PRIu64 " %12" PRIu64 " %08x %-8s %-12s %s\n", info.m_uUncomprSize, info.m_uComprSize,
                    info.m_uCrc32, MethodName(info.m_method).c_str(), EncryptionName(info.m_encryptionMethod).c_str(),
                    info.GetName().c_str());
    return 0;
}

void ReportFailure(const std::string& name, const CZipException& e, const Options& o) {
    const bool noPassword = e.m_iCause == CZipException::badPassword && o.password.empty();
    std::fprintf(stderr, "zipbench: %s: %s [cause %d]\n", name.c_str(),
                 noPassword ? "encrypted, and no password given (--password)" : platform::ArchiveErrorText(e).c_str(),
                 e.m_iCause);
}

int Test(const Options& o) {
    ArchiveObject archive;
    archive.ArchiveOpen(o.args[0]);
    archive.ArchiveSetPassword(o.password);
    int failures = 0;
    ArchiveEntryInfo info;
    for (uint64_t i = 0; archive.ArchiveGetEntryInfo(info, i); ++i) {
        try {
            archive.ArchiveTestEntry(i, 65536);
        } catch (const CZipException& e) {
            ReportFailure(info.GetName(), e, o);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

int Extract(const Options& o) {
    ArchiveObject archive;
    archive.ArchiveOpen(o.args[0]);
    archive.ArchiveSetPassword(o.password);
    std::vector<uint64_t> indices(archive.ArchiveGetEntryCount());
    for (uint64_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    int failures = 0;
    archive.ArchiveExtractEntries(indices, o.args[1], true, o.threads, [&](uint64_t index, const CZipException* e) {
        if (e) {
            ArchiveEntryInfo info;
            archive.ArchiveGetEntryInfo(info, index);
            ReportFailure(info.GetName(), *e, o);
            ++failures;
        }
        return true;
    });
    return failures == 0 ? 0 : 1;
}

// Every AES entry derives its keys from a salt of its own: how many entries a second one thread
// can key, as the archive's workers derive them (several at once where that is faster) or on each
// PBKDF2 path, one at a time and eight at once. Seconds of the processor beside those of the
// clock, since a neighbour on the core takes from the second.
void PrintKeyRate(const std::string& what, const std::function<size_t()>& derive, unsigned seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    const std::clock_t cpuStart = std::clock();
    uint64_t keys = 0;
    Clock::time_point now;
    do {
        keys += derive();
        now = Clock::now();
    } while (now < end);
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(now - start).count();
    std::printf("%-30s AES-256 keys per second: %7.0f, per processor second: %7.0f (%" PRIu64 " in %.2f s)\n",
                what.c_str(), keys / wall, keys / cpuSeconds, keys, wall);
}

int Keys(const Options& o) {
    using namespace platform::zip;
    constexpr uint8_t kStrength = 3;
    constexpr size_t kSaltSize = 16, kDerivedSize = 66;
    if (o.path.empty()) {
        const size_t atOnce = AesKeysAtOnce(kStrength);
        PrintKeyRate(std::string("as the archive, ") + std::to_string(atOnce) + " at once",
                     [&] { return DeriveAesKeyBatch("benchmark password", kStrength, atOnce).size(); }, o.seconds);
        return 0;
    }
    bool found = false;
    for (Pbkdf2Path path : Pbkdf2PathsBuilt()) {
        const std::string name = Pbkdf2PathName(path);
        if (o.path != "all" && o.path != name)
            continue;
        found = true;
        if (!Pbkdf2PathRuns(path)) {
            std::printf("%-30s not run: this processor lacks its instructions\n", name.c_str());
            continue;
        }
        for (size_t atOnce : {size_t{1}, size_t{8}}) {
            std::vector<uint8_t> salts(atOnce * kSaltSize), derived(atOnce * kDerivedSize);
            std::vector<const uint8_t*> saltPointers;
            std::vector<uint8_t*> derivedPointers;
            for (size_t i = 0; i < atOnce; ++i) {
                saltPointers.push_back(salts.data() + i * kSaltSize);
                derivedPointers.push_back(derived.data() + i * kDerivedSize);
            }
            PrintKeyRate(name + ", " + std::to_string(atOnce) + " at once", [&] {
                RAND_bytes(salts.data(), static_cast<int>(salts.size()));
                Pbkdf2HmacSha1On(path, "benchmark password", atOnce, saltPointers.data(), kSaltSize, 1000,
                                 derivedPointers.data(), kDerivedSize);
                return atOnce;
            }, o.seconds);
        }
    }
    if (!found)
        Usage("no PBKDF2 path \"" + o.path + "\"");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    try {
        if (o.command == "create")
            return Create(o);
        if (o.command == "list")
            return List(o);
        if (o.command == "test")
            return Test(o);
        if (o.command == "keys")
            return Keys(o);
        return Extract(o);
    } catch (const CZipException& e) {
        std::fprintf(stderr, "zipbench: %s [cause %d]\n", platform::ArchiveErrorText(e).c_str(), e.m_iCause);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zipbench: %s\n", e.what());
    }
    return 1;
}
