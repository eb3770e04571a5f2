// The ZIP viewer's open without its window: how long a large archive takes to list, what its rows
// cost in memory, and how long a sort of them takes. zipview-benchmark.py sets it beside 7z and
// unzip.
//   zipviewbench make ARCHIVE COUNT [KIND]
//                                     an archive of COUNT one-byte files in 1000 folders; KIND
//                                     "sorted" (the default: "folderNNN/document-NNNNNNN.txt"
//                                     stored in name order), "shuffled" (the same names in a random
//                                     order) or "random" (random names of 8 types, as disks hold
//                                     them: mixed case, lengths 3 to 24, 1000 random folders)
//   zipviewbench open ARCHIVE         open it as the viewer does; prints seconds, rows, peak
//                                     memory and bytes per row, and the sorts' times
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/zip/ArchiveObject.h"
#include "engine/archives/ZipOpenJob.h"
#include "engine/archives/ZipSort.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Resident memory now, in bytes (from /proc/self/statm).
long CurrentRss() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

long PeakRss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024;
}

// Cancels every question and prints every message.
class NoPrompts : public platform::ui::Prompter {
public:
    platform::ui::Answer Ask(const platform::ui::Prompt& prompt) override {
        std::fprintf(stderr, "%s\n", prompt.text.c_str());
        return platform::ui::Answer::Cancel;
    }
    platform::ui::OverwriteReply AskOverwrite(const platform::ui::OverwriteQuestion&) override {
        return {platform::ui::OverwriteChoice::Cancel, false};
    }
    bool AskOffer(const platform::ui::OfferQuestion& question) override {
        std::fprintf(stderr, "%s\n", question.text.c_str());
        return false;
    }
};

// A random word of `shortest` to `longest` letters and digits, mixed case.
std::string RandomWord(std::mt19937& random, int shortest, int longest) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ ";
    std::string word(static_cast<size_t>(std::uniform_int_distribution<int>(shortest, longest)(random)), 'x');
    for (char& c : word) c = kLetters[std::uniform_int_distribution<size_t>(0, sizeof kLetters - 2)(random)];
    return word;
}

std::vector<std::string> Names(long count, const std::string& kind) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    std::mt19937 random(20261214);
    if (kind == "random") {
        static const char* const kTypes[] = {".txt", ".JPG", ".pdf", ".docx", ".png", ".mp3", ".xlsx", ".c"};
        std::vector<std::string> folders;
        for (int i = 0; i < 1000; ++i)
            folders.push_back(RandomWord(random, 3, 10) + "/" + (i % 3 ? RandomWord(random, 3, 12) + "/" : ""));
        for (long i = 0; i < count; ++i)
            names.push_back(folders[std::uniform_int_distribution<size_t>(0, folders.size() - 1)(random)] +
                            RandomWord(random, 3, 24) +
                            kTypes[std::uniform_int_distribution<size_t>(0, std::size(kTypes) - 1)(random)]);
        return names;
    }
    char name[64];
    for (long i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "folder%03ld/document-%07ld.txt", i % 1000, i);
        names.push_back(name);
    }
    if (kind == "shuffled") std::shuffle(names.begin(), names.end(), random);
    return names;
}

int Make(const std::string& path, long count, const std::string& kind) {
    if (kind != "sorted" && kind != "shuffled" && kind != "random") {
        std::fprintf(stderr, "unknown kind of names: %s\n", kind.c_str());
        return 2;
    }
    const std::string source = path + ".source";
    std::ofstream(source) << "x";
    platform::ArchiveObject archive;
    archive.ArchiveOpen(path, platform::ArchiveOpenMode::create);
    archive.ArchiveSetCompressionMethod(platform::ArchiveCompression::store);
    for (const std::string& name : Names(count, kind)) archive.ArchiveAddFile(source, name, 0);
    archive.ArchiveClose();
    std::remove(source.c_str());
    return 0;
}

int Open(const std::string& path) {
    const long before = CurrentRss();
    engine::ZipWorkerRecord record(engine::ZipWindowKind::Viewer);
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    NoPrompts prompts;
    const auto start = std::chrono::steady_clock::now();
    const engine::ZipJobResult result = engine::RunViewerOpenJob(record, prompts, where);
    const double open = Seconds(start);
    if (result.code != engine::kJobDone) return 1;
    const long peak = PeakRss();
    const long after = CurrentRss();
    const size_t rows = record.rows.size();

    std::vector<uint32_t> order(rows);
    for (uint32_t i = 0; i < rows; ++i) order[i] = i;
    engine::ZipSortState sort(false);
    auto timed = [&](engine::ZipSortKey key) {
        const auto begin = std::chrono::steady_clock::now();
        sort.Choose(key);
        sort.Sort(record.rows, record.sortKeys, order);
        return Seconds(begin);
    };
    // The same sorts as one comparison of two rows at a time would make them (a stable sort with
    // CompareRecords), to set the sort's times beside.
    std::vector<uint32_t> plainOrder = order;
    engine::ZipSortState plainSort(false);
    auto plain = [&](engine::ZipSortKey key) {
        const auto begin = std::chrono::steady_clock::now();
        plainSort.Choose(key);
        const int parameter = plainSort.Parameter();
        std::stable_sort(plainOrder.begin(), plainOrder.end(), [&](uint32_t a, uint32_t b) {
            return engine::CompareRecords(record.rows[a], record.rows[b], parameter) < 0;
        });
        return Seconds(begin);
    };
    // what the open spent making the sort keys, made again here
    const auto keysBegin = std::chrono::steady_clock::now();
    const engine::ZipSortKeys keys = engine::MakeSortKeys(record.rows);
    const double keysMade = Seconds(keysBegin);
    if (!keys.Fits(rows)) return 1;
    std::printf("sort keys made in %.3f s of the open\n", keysMade);
    const double byName = timed(engine::ZipSortKey::Name);
    const double byNameBack = timed(engine::ZipSortKey::Name);
    const double byDate = timed(engine::ZipSortKey::Date);
    const double byPath = timed(engine::ZipSortKey::Path);
    const double byType = timed(engine::ZipSortKey::Type);
    const double plainName = plain(engine::ZipSortKey::Name);
    const double plainNameBack = plain(engine::ZipSortKey::Name);
    const double plainDate = plain(engine::ZipSortKey::Date);
    const double plainPath = plain(engine::ZipSortKey::Path);
    const double plainType = plain(engine::ZipSortKey::Type);
    if (plainOrder != order) std::fprintf(stderr, "the two sorts differ\n");
    std::printf("open %.3f s, %zu rows, peak %.1f MB: %.0f bytes per row at the peak, %.0f held once open "
                "(rows %zu bytes each plus their names, and the archive's directory)\n",
                open, rows, static_cast<double>(peak) / 1e6,
                static_cast<double>(peak - before) / static_cast<double>(rows),
                static_cast<double>(after - before) / static_cast<double>(rows), sizeof(CZkBkZipFileRecord));
    std::printf("sort name %.3f s, name reversed %.3f s, date %.3f s, path %.3f s, type %.3f s\n", byName, byNameBack,
                byDate, byPath, byType);
    std::printf("row by row: name %.3f s, name reversed %.3f s, date %.3f s, path %.3f s, type %.3f s\n", plainName,
                plainNameBack, plainDate, plainPath, plainType);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "make") == 0)
        return Make(argv[2], std::atol(argv[3]), argc == 5 ? argv[4] : "sorted");
    if (argc == 3 && std::strcmp(argv[1], "open") == 0) return Open(argv[2]);
    std::fprintf(stderr, "usage: zipviewbench make ARCHIVE COUNT [sorted|shuffled|random] | zipviewbench open ARCHIVE\n");
    return 2;
}
