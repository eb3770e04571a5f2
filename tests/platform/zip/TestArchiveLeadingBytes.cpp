// An archive with bytes before it whose offsets were not moved (a self-extracting archive, an
// archive glued after another file): read whole, its directory found where the end record says,
// counted from where the archive's own bytes begin, as Info-ZIP's unzip and Python's zipfile read
// it. Its entries test and extract as those of the same archive without the bytes before it.

#include <gtest/gtest.h>

#include <string>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/ZipFormat.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;

namespace {

// A shell stub, as a self-extracting archive begins, then binary bytes that hold no signature.
std::string Stub() {
    std::string stub = "#!/bin/sh\necho 'self-extracting archive'\nexit 0\n";
    for (int i = 0; i < 5000; ++i) stub.push_back(static_cast<char>((i * 7 + 3) % 251));
    return stub;
}

// The same archive with Zip64 end records: a Zip64 end record and its locator before an end
// record whose fields all say "see the Zip64 record". The archive's own end record has no comment.
std::string WithZip64EndRecords(const std::string& archive) {
    using namespace platform::zip;
    const size_t endAt = archive.size() - kEndOfCentralDirSize;
    ByteReader end(std::string_view(archive).substr(endAt));
    end.Skip(8);
    end.U16();
    const uint16_t count = end.U16();
    const uint32_t size = end.U32();
    const uint32_t offset = end.U32();
    std::string out = archive.substr(0, endAt);
    ByteWriter w(out);
    w.U32(kZip64EndSig).U64(kZip64EndSize - 12).U16((kHostUnix << 8) | kMadeByVersion).U16(45);
    w.U32(0).U32(0).U64(count).U64(count).U64(size).U64(offset);
    w.U32(kZip64LocatorSig).U32(0).U64(endAt).U32(1);
    w.U32(kEndOfCentralDirSig).U16(kMax16).U16(kMax16).U16(kMax16).U16(kMax16).U32(kMax32).U32(kMax32).U16(0);
    return out;
}

struct LeadingCase {
    const char* name;
    bool zip64;
    ArchiveEncryption encryption;
};

void PrintTo(const LeadingCase& c, std::ostream* out) { *out << c.name; }

class ArchiveLeadingBytes : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(ArchiveLeadingBytes, IsReadWholeAsPeersReadIt) {
    const LeadingCase& c = GetParam();
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    WriteArchive(dir / "plain.zip", dir / "src", tree, ArchiveCompression::deflate, c.encryption, "secret");
    std::string archive = ReadBytes(dir / "plain.zip");
    if (c.zip64) archive = WithZip64EndRecords(archive);
    const std::string glued = dir / "glued.zip";
    WriteBytes(glued, Stub() + archive);

    // the fixture is what a peer reads whole (Python's zipfile has no AES)
    if (c.encryption != ArchiveEncryption::aes256) {
        std::string said;
        ASSERT_EQ(PythonTestAndExtract(glued, dir / "py", "secret", &said), 0) << said;
        ASSERT_EQ(ReadTree(dir / "py"), tree);
    }

    ArchiveObject reader;
    ASSERT_TRUE(reader.ArchiveOpen(glued));
    reader.ArchiveSetPassword("secret");
    const uint64_t count = reader.ArchiveGetEntryCount();
    ASSERT_GT(count, 0u);
    std::vector<uint64_t> all;
    for (uint64_t i = 0; i < count; ++i) {
        EXPECT_TRUE(reader.ArchiveTestEntry(i)) << i;
        all.push_back(i);
    }
    // on helper threads too, whose readers read the file on their own
    std::string failures;
    ASSERT_TRUE(reader.ArchiveExtractEntries(all, dir / "out", true, 2, [&](uint64_t index, const CZipException* failure) {
        if (failure) failures += std::to_string(index) + ": " + ArchiveErrorText(*failure) + "\n";
        return true;
    }));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(ReadTree(dir / "out"), tree);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveLeadingBytes,
                         ::testing::Values(LeadingCase{"Plain", false, ArchiveEncryption::none},
                                           LeadingCase{"Aes", false, ArchiveEncryption::aes256},
                                           LeadingCase{"Zip64", true, ArchiveEncryption::none},
                                           LeadingCase{"Zip64Traditional", true, ArchiveEncryption::traditional}),
                         [](const ::testing::TestParamInfo<LeadingCase>& info) { return std::string(info.param.name); });

// Bytes before an archive whose directory is at neither place its end record could mean stay a
// damaged archive.
TEST(ArchiveLeadingBytesRefused, DirectoryAtNeitherPlaceIsDamaged) {
    testsupport::TempDir dir;
    WriteTree(dir / "src", SampleTree());
    WriteArchive(dir / "plain.zip", dir / "src", SampleTree(), ArchiveCompression::deflate, ArchiveEncryption::none, "");
    const std::string archive = ReadBytes(dir / "plain.zip");
    // the end record's directory size one byte more: neither its offset nor the bytes before the
    // archive less one lead to a header
    std::string shifted = Stub() + archive;
    const size_t sizeField = shifted.size() - platform::zip::kEndOfCentralDirSize + 12;
    shifted[sizeField] = static_cast<char>(static_cast<uint8_t>(shifted[sizeField]) + 1);
    WriteBytes(dir / "shifted.zip", shifted);
    ArchiveObject reader;
    EXPECT_EQ(CauseOf([&] { reader.ArchiveOpen(dir / "shifted.zip"); }), CZipException::badZipFile);
    EXPECT_TRUE(reader.IsClosed());
}


// An archive glued after another archive of the same layout (the same names and sizes, other
// contents): the first one's directory lies where the second's end record counts it from the file's
// start. The end record found is the second's, so its directory and its files are read, as the
// peers read them, never the first archive's files in their place.
TEST(ArchiveLeadingBytesGlued, AnArchiveAfterAnotherOfTheSameLayoutIsReadAsItself) {
    testsupport::TempDir dir;
    const Tree first = {{"a.txt", "first archive's file"}, {"b/c.txt", "first's second file"}};
    const Tree second = {{"a.txt", "FIRST ARCHIVE'S FILE"}, {"b/c.txt", "FIRST'S SECOND FILE"}};
    WriteTree(dir / "one", first);
    WriteTree(dir / "two", second);
    WriteArchive(dir / "one.zip", dir / "one", first, ArchiveCompression::store, ArchiveEncryption::none, "");
    WriteArchive(dir / "two.zip", dir / "two", second, ArchiveCompression::store, ArchiveEncryption::none, "");
    for (const bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "Zip64 end records" : "end record");
        const auto form = [&](const std::string& archive) { return zip64 ? WithZip64EndRecords(archive) : archive; };
        const std::string name = zip64 ? "glued64" : "glued";
        const std::string glued = dir / (name + ".zip");
        WriteBytes(glued, form(ReadBytes(dir / "one.zip")) + form(ReadBytes(dir / "two.zip")));
        std::string said;
        ASSERT_EQ(PythonTestAndExtract(glued, dir / (name + "-py"), "", &said), 0) << said;
        ASSERT_EQ(ReadTree(dir / (name + "-py")), second);

        ArchiveObject reader;
        ASSERT_TRUE(reader.ArchiveOpen(glued));
        std::vector<uint64_t> all;
        for (uint64_t i = 0; i < reader.ArchiveGetEntryCount(); ++i) all.push_back(i);
        ASSERT_TRUE(reader.ArchiveExtractEntries(all, dir / name, true, 1, [](uint64_t, const CZipException*) { return true; }));
        EXPECT_EQ(ReadTree(dir / name), second);
    }
}

}  // namespace

// Info-ZIP's zip reading from a pipe writes Zip64 end records beside an end record none of whose
// fields is saturated: the directory ends where the Zip64 end record begins, 76 bytes before the
// plain one. Behind a stub that archive is read whole, as unzip and Python's zipfile read it; so
// is the same archive alone.
TEST(ArchiveLeadingBytesPiped, APipedInfoZipArchiveBehindAStubIsReadWhole) {
    testsupport::TempDir dir;
    std::string content;
    for (int i = 0; i < 3000; ++i) content += std::to_string(i * 7919 % 10007) + "\n";
    WriteBytes(dir / "data.txt", content);
    std::string said;
    ASSERT_EQ(RunProgram({"sh", "-c", "zip -q < data.txt > piped.zip"}, &said, dir.Path()), 0) << said;
    const std::string piped = ReadBytes(dir / "piped.zip");
    ASSERT_NE(piped.find("PK\x06\x06"), std::string::npos) << "zip wrote no Zip64 end record";

    for (const bool stub : {false, true}) {
        SCOPED_TRACE(stub ? "behind a stub" : "alone");
        const std::string name = stub ? "stub" : "alone";
        const std::string archive = dir / (name + ".zip");
        WriteBytes(archive, (stub ? Stub() : std::string()) + piped);
        ASSERT_LE(RunProgram({"unzip", "-tq", archive}, &said), 1) << said;  // 1: it warns of the stub
        ASSERT_EQ(PythonTestAndExtract(archive, dir / (name + "-py"), "", &said), 0) << said;

        ArchiveObject reader;
        ASSERT_TRUE(reader.ArchiveOpen(archive)) << name;
        ASSERT_EQ(reader.ArchiveGetEntryCount(), 1u);
        EXPECT_TRUE(reader.ArchiveTestEntry(0));
        ASSERT_TRUE(reader.ArchiveExtractEntries(std::vector<uint64_t>{0}, dir / name, true, 1, [](uint64_t, const CZipException*) { return true; }));
        EXPECT_EQ(ReadTree(dir / name), (Tree{{"-", content}}));
    }
}
