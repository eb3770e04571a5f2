// The stack an entry's data passes through, written and read back without the archive around
// it: an entry taken from memory comes back byte for byte with every method and encryption,
// and the AES keys it uses move without leaving a copy behind.

#include <gtest/gtest.h>

#include <random>
#include <type_traits>

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipAesCrypt.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipEntrySource.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipSingleFile.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace platform::zip;

namespace {

// The seed is fixed, so a failing run can be repeated with the same bytes. Neither deflate nor
// bzip2 can shrink them, which the worthStoring check below relies on.
std::string RandomBytes(size_t size) {
    std::mt19937 rng(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

struct StackCase {
    ArchiveCompression method;
    ArchiveEncryption encryption;
};

class EntryStack : public ::testing::TestWithParam<StackCase> {};

// Three entries go one after another into a single file and come back through the records that
// Write returned, as there is no central directory to read. The index ties written[i] to
// contents[i], so the records have to be kept in the order of the contents.
TEST_P(EntryStack, EntryFromMemoryReadsBackIdentical) {
    const StackCase c = GetParam();
    testsupport::TempDir dir;
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + "\n";
    const std::string contents[] = {"", text, RandomBytes(100000)};

    std::vector<ZipEntryRecord> written;
    {
        ZipSingleFileSink sink(dir / "entries");
        ZipEntryWriter writer(sink);
        ZipWriteSettings settings;
        settings.method = c.method;
        settings.encryption = c.encryption;
        settings.password = "pw";
        for (const std::string& content : contents) {
            ZipEntryRecord record;
            record.name = record.rawName = "entry" + std::to_string(written.size());
            ZipMemorySource source(content);
            ZipProgress progress(nullptr, 0, cbAdd, record.name, "", content.size());
            // With deflate or bzip2 the flag must end up true for the empty and the random entry
            // and false for the text. With store it must be false for all three, since the data is
            // already stored.
            bool worthStoring = false;
            written.push_back(writer.Write(record, source, content.size(), settings, 4096, progress, worthStoring));
            // neither random bytes nor nothing at all come out smaller; the text does
            EXPECT_EQ(worthStoring, c.method != ArchiveCompression::store && content != text);
        }
        sink.Close();
    }

    ZipSingleFileSource source(dir / "entries");
    const ZipPosition end{0, source.Size()};
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].uncompressedSize, contents[i].size());
        EXPECT_EQ(written[i].encryption, c.encryption);
        std::string back;
        ZipProgress progress(nullptr, 0, cbTest, written[i].name, "", contents[i].size());
        ReadEntryData(source, written[i], end, "pw", 4096, progress,
                      [&back](const uint8_t* data, size_t size) { back.append(reinterpret_cast<const char*>(data), size); });
        EXPECT_EQ(back, contents[i]) << i;
        // The empty entry takes this check too: a wrong password has to be refused even where no
        // content could give it away.
        if (c.encryption != ArchiveEncryption::none) {
            ZipProgress again(nullptr, 0, cbTest, written[i].name, "", contents[i].size());
            try {
                ReadEntryData(source, written[i], end, "wrong", 4096, again, [](const uint8_t*, size_t) {});
                ADD_FAILURE() << "a wrong password was taken for entry " << i;
            } catch (const CZipException& e) {
                EXPECT_EQ(e.m_iCause, CZipException::badPassword) << e.what();
            }
        }
    }
}

// Five pairings rather than the full product, chosen so that each method and each encryption named
// here runs at least once.
INSTANTIATE_TEST_SUITE_P(
    MethodsAndCiphers, EntryStack,
    ::testing::Values(StackCase{ArchiveCompression::store, ArchiveEncryption::none},
                      StackCase{ArchiveCompression::deflate, ArchiveEncryption::traditional},
                      StackCase{ArchiveCompression::bzip2, ArchiveEncryption::aes128},
                      StackCase{ArchiveCompression::deflate, ArchiveEncryption::aes192},
                      StackCase{ArchiveCompression::store, ArchiveEncryption::aes256}));

// Keys are moved, never copied, and a moved-from key holds none of the key bytes.
static_assert(!std::is_copy_constructible_v<ZipAesKeys> && !std::is_copy_assignable_v<ZipAesKeys>);
// With no copy to fall back on, a vector of keys that grows has to move them; noexcept means that
// cannot fail halfway.
static_assert(std::is_nothrow_move_constructible_v<ZipAesKeys> && std::is_nothrow_move_assignable_v<ZipAesKeys>);

TEST(ZipAesKeys, MoveTakesTheBufferAndLeavesNoKeyBytes) {
    ZipAesKeys keys = DeriveAesKeys("pw", 3);
    ASSERT_EQ(keys.Derived().size(), 66u);
    // This is a real copy, taken before the move to compare contents. The pointer below serves
    // only to show by its address that the buffer itself changed hands.
    const std::vector<uint8_t> expected = keys.Derived();
    const uint8_t* buffer = keys.Derived().data();

    ZipAesKeys moved(std::move(keys));
    EXPECT_TRUE(keys.Derived().empty());
    EXPECT_TRUE(keys.Salt().empty());
    EXPECT_EQ(moved.Derived().data(), buffer);  // the same bytes, not a copy of them
    EXPECT_EQ(moved.Derived(), expected);

    ZipAesKeys assigned = DeriveAesKeys("other", 1);
    // The target already holds other keys, so the assignment has something to give up. Merely
    // swapping the two would leave those keys in the moved-from object and fail the next check.
    assigned = std::move(moved);
    EXPECT_TRUE(moved.Derived().empty());
    EXPECT_EQ(assigned.Derived().data(), buffer);
    EXPECT_EQ(assigned.Derived(), expected);
    // the salt gives the same keys again
    EXPECT_EQ(DeriveAesKeys("pw", 3, assigned.Salt().data()).Derived(), expected);
}

}  // namespace
