#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/ThreadHeap.h"

namespace {

// What the kernel does with huge pages: "always", "madvise" or "never".
std::string HugePageMode() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(in, line);
    const size_t open = line.find('[');
    const size_t close = line.find(']', open);
    return open == std::string::npos || close == std::string::npos ? "never" : line.substr(open + 1, close - open - 1);
}

// The kilobytes of huge pages in the mapping that holds `at` (/proc/self/smaps).
long HugeKilobytesAround(const void* at) {
    const auto address = reinterpret_cast<uintptr_t>(at);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t from = 0;
        uintptr_t to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= address && address < to;
            continue;
        }
        if (inside && line.rfind("AnonHugePages:", 0) == 0)
            return std::stol(line.substr(std::strlen("AnonHugePages:")));
    }
    return -1;
}

}  // namespace

// A worker that fills buffers of the sizes a backup uses (a deflate block, a small file's room, a
// large file's read buffer) gets them from its own heap, on huge pages, rather than in a fault
// every 4 KiB or from mappings made and dropped for each buffer.
TEST(ThreadHeap, AWorkersBuffersComeOnHugePagesFromItsHeap) {
    if (HugePageMode() == "never")
        GTEST_SKIP() << "huge pages are off on this machine";
    std::vector<void*> blocks;
    bool advised = false;
    long hugeKilobytes = -1;
    std::thread worker([&] {
        advised = platform::ThreadHeapOnHugePages();
        if (!advised)
            return;
        const size_t sizes[] = {256 * 1024, 4096, 1024 * 1024 + 4096};
        for (int i = 0; i < 48; ++i) {
            const size_t size = sizes[i % 3];
            void* block = std::malloc(size);
            std::memset(block, i, size);
            blocks.push_back(block);
        }
        hugeKilobytes = HugeKilobytesAround(blocks.back());
        for (void* block : blocks)
            std::free(block);
    });
    worker.join();
    if (!advised)
        GTEST_SKIP() << "the heap is not the C library's (a sanitizer's build) or the kernel has no huge pages";
    EXPECT_GT(hugeKilobytes, 0) << "24 MiB filled on the thread's heap, none of it on huge pages";
}
