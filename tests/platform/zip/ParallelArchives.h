#pragma once
// For the tests of large files deflated in blocks on several threads: text that compresses as
// prose does, and a progress callback that can stop or act at a given report.

#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/zip/ArchiveCallback.h"
#include "platform/zip/ZipDeflateWorkers.h"

namespace ziptest {

constexpr size_t B = platform::zip::kDeflateBlockSize;

// Text that compresses about as well as prose does, not as well as a repeated line.
inline std::string Text(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        for (unsigned n = 2 + rng() % 9; n > 0; --n)
            w += static_cast<char>('a' + rng() % 26);
        words.push_back(w);
    }
    std::string text;
    while (text.size() < size)
        text += words[rng() % words.size()] + ((rng() % 12) ? " " : "\n");
    text.resize(size);
    return text;
}

// Bytes that do not compress.
inline std::string Random(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

// Contents of every kind at and around the blocks' borders, each at least base bytes long (past
// the size deflated whole, for an archive's entries to be deflated in blocks): text that ends on
// a border, one byte past one and within a block, random bytes, zeros, and a text block then a
// random one and the other way round. By name; the random ones end in ".bin".
inline std::vector<std::pair<std::string, std::string>> BlockSamples(size_t base) {
    return {
        {"blocks-exactly.txt", Text(base + 3 * B, 1)},
        {"blocks-and-one.txt", Text(base + B + 1, 2)},
        {"blocks-and-some.txt", Text(base + 2 * B + 4321, 3)},
        {"random.bin", Random(base + B + 99, 4)},
        {"zeros.img", std::string(base + 2 * B, '\0')},
        {"text-then-random.dat", Text(base + B, 5) + Random(B + 17, 6)},
        {"random-then-text.dat", Random(base + B, 7) + Text(2 * B + 9, 8)},
    };
}

// A progress callback that reports every buffer and can stop, or act, at a given report.
class Callback : public platform::ArchiveActionCallback {
public:
    int ZipProgressStep() override { return 1; }
    bool OnProgress(uint64_t amount) override {
        ++reports;
        if (onReport && reports == actAt)
            onReport();
        return !(stopAt != 0 && reports == stopAt) && platform::ArchiveActionCallback::OnProgress(amount);
    }
    int reports = 0;
    int stopAt = 0;
    int actAt = 0;
    std::function<void()> onReport;
};

}  // namespace ziptest
