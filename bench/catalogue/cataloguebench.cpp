// cataloguebench: times the catalogue on a project of realistic size.
//
//   cataloguebench WORKFOLDER [--entries N] [--folders M]
//
// Builds a catalogue of N entries in M folders, then times its save, its load and the lookup of
// every entry (in catalogue order and in a shuffled order). WORKFOLDER receives the catalogue file.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "projects/CBkProjectFileList.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Options {
    std::string work;
    int entries = 200000;
    int folders = 5000;
};

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: cataloguebench WORKFOLDER [--entries N] [--folders M]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--entries" && i + 1 < argc)
            options.entries = std::atoi(argv[++i]);
        else if (arg == "--folders" && i + 1 < argc)
            options.folders = std::atoi(argv[++i]);
        else if (options.work.empty() && arg[0] != '-')
            options.work = arg;
        else
            Usage();
    }
    if (options.work.empty() || options.entries < 1 || options.folders < 1)
        Usage();
    return options;
}

// Folder i of the tree: two levels, so that names repeat across folders as they do on real disks.
std::string FolderName(int i) { return "dir" + std::to_string(i / 100) + "/sub" + std::to_string(i % 100) + "/"; }

std::string FileName(int i) { return "document-" + std::to_string(i) + ".dat"; }

void Row(const char* what, double seconds, int count) {
    std::printf("%-28s %9.3f s %12.0f per second\n", what, seconds, count / std::max(seconds, 1e-9));
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    const std::string catalogueFile = options.work + "/LastFilesList.lst";

    CBkProjectFileList catalogue;
    catalogue.Folders.push_back(std::make_unique<CBkFileListFolder>(&catalogue, options.work + "/tree/", 1136073600));
    CBkFileListFolder& root = *catalogue.Folders[0];
    std::vector<std::pair<std::string, std::string>> names;
    std::mt19937 random(42);
    for (int i = 0; i < options.entries; ++i) {
        CBkFileEntry entry;
        entry.Folder = FolderName(i % options.folders);
        entry.FileName = FileName(i);
        entry.Size = random() % 1000000;
        entry.Time = platform::Time(1100000000 + static_cast<int64_t>(random() % 600000000));
        entry.Attributes = 0x20;
        entry.Crc = static_cast<uint32_t>(random());
        CBkFileListFolder::SetHashes(entry);
        names.emplace_back(entry.Folder, entry.FileName);
        root.Entries.push_back(std::move(entry));
    }
    // Entries of a folder lie together, as the merge keeps them.
    root.Entries.sort([](const CBkFileEntry& a, const CBkFileEntry& b) { return a.Folder < b.Folder; });

    std::printf("catalogue: %d entries in %d folders\n", options.entries, options.folders);
    auto start = Clock::now();
    if (!catalogue.Save(catalogueFile, "Backup_001.zip")) {
        std::fprintf(stderr, "save: %s\n", catalogue.GetErrorText().c_str());
        return 1;
    }
    Row("save", Seconds(start), options.entries);

    CBkProjectFileList loaded;
    start = Clock::now();
    if (!loaded.Load(catalogueFile) || loaded.Folders.size() != 1) {
        std::fprintf(stderr, "load: %s\n", loaded.GetErrorText().c_str());
        return 1;
    }
    Row("load", Seconds(start), options.entries);

    CBkFileListFolder& folder = *loaded.Folders[0];
    int found = 0;
    start = Clock::now();
    for (const CBkFileEntry& entry : root.Entries)
        found += folder.FindEntry(entry.Folder, entry.FileName) != folder.Entries.end();
    Row("lookup, catalogue order", Seconds(start), options.entries);

    std::shuffle(names.begin(), names.end(), random);
    start = Clock::now();
    for (const auto& [dir, name] : names)
        found += folder.FindEntry(dir, name) != folder.Entries.end();
    Row("lookup, shuffled order", Seconds(start), options.entries);

    start = Clock::now();
    int missing = 0;
    for (int i = 0; i < options.entries; ++i)
        missing += folder.FindEntry(FolderName(i % options.folders), "absent.txt") == folder.Entries.end();
    Row("lookup of absent files", Seconds(start), options.entries);

    if (found != 2 * options.entries || missing != options.entries) {
        std::fprintf(stderr, "lookups went wrong: %d found, %d missing\n", found, missing);
        return 1;
    }
    return 0;
}
