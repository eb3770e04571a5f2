// The single-file sink taking back the end of what it was given (an entry stored again without
// compression, a failed entry rolled back): the file holds what came before the cut and what
// came after it, whether the part cut was still in the write buffer, partly written out, or
// written out whole.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/FileUtil.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipSingleFile.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace platform::zip;

namespace {

constexpr size_t KiB = 1024;

void Put(ZipSingleFileSink& sink, const std::string& bytes) {
    sink.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(ZipSingleFileSinkCut, KeepsWhatCameBeforeTheCutAndAfterIt) {
    struct Case {
        const char* what;
        size_t before;  // bytes given before the part taken back
        size_t taken;   // bytes of the part taken back
    } cases[] = {
        {"in the buffer", 100, 50},
        {"the buffer's whole content", 1024 * KiB - 10, 10},
        {"partly written out", 600 * KiB, 600 * KiB},
        {"written out whole", 300 * KiB, 2048 * KiB},
        {"from the start", 0, 700 * KiB},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir / "sink.zip";
        const std::string before(c.before, 'a');
        const std::string after(3000, 'c');
        {
            ZipSingleFileSink sink(path);
            Put(sink, before);
            Put(sink, std::string(c.taken, 'b'));
            sink.TruncateTo(c.before);
            EXPECT_EQ(sink.Position(), c.before) << c.what;
            Put(sink, after);
            sink.Close();
        }
        const Result<std::string> file = ReadWholeFile(path);
        ASSERT_TRUE(file) << c.what;
        EXPECT_TRUE(*file == before + after) << c.what << ": " << file->size() << " bytes";
    }
}

TEST(ZipSingleFileSinkCut, ACutPastTheEndIsRefusedAndChangesNothing) {
    testsupport::TempDir dir;
    const std::string path = dir / "sink.zip";
    {
        ZipSingleFileSink sink(path);
        Put(sink, std::string(2000 * KiB, 'a'));  // partly written out
        Put(sink, "tail");
        EXPECT_THROW(sink.TruncateTo(2000 * KiB + 5), CZipException);
        EXPECT_EQ(sink.Position(), 2000 * KiB + 4);
        sink.Close();
    }
    const Result<std::string> file = ReadWholeFile(path);
    ASSERT_TRUE(file);
    EXPECT_TRUE(*file == std::string(2000 * KiB, 'a') + "tail");
}
