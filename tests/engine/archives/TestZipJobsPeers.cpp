// Archives made by zip, 7z and Python's zipfile, opened, extracted and tested by the archive
// windows' jobs. Every test here runs a peer program (label interop).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "common/SpanishErrors.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipExtractJob.h"
#include "engine/archives/ZipTestJob.h"
#include "tests/engine/restore/CraftedArchives.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/RunProgram.h"
#include "platform/zip/CZipException.h"
#include "tests/support/TempDir.h"

using namespace engine;
using platform::ui::PasswordChoice;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// Real archiver programs build archives in throwaway folders, and the viewer and job code then has
// to open, extract and test them with the expected outcome. OpenInViewer fills a ZipWorkerRecord
// with rows, so it has to succeed before RunExtractJob or RunTestJob is given row numbers from
// that record. Record, ScriptedPrompts and access object are shared by the jobs of a round: the
// prompts hold the replies prepared beforehand and collect the questions asked, which the checks
// read afterwards. Crafted names, flipped bytes and methods that are not read go through the same
// path as intact archives.
struct Maker {
    const char* name;
    std::vector<std::string> argv;  // run in the source folder; the archive is "../made.zip"
    // Has to match the password inside argv ("-P pw" or "-ppw"). Empty means the archive is not
    // encrypted, and the test derives the expected passwordExpected from that.
    std::string password;
};

// Each stream is a temporary that closes at the end of its statement, so the files are complete on
// disk before an archiver reads them.
void WriteSources(const std::string& folder) {
    fs::create_directories(folder + "/docs/sub");
    std::ofstream(folder + "/docs/a.txt") << "alpha alpha alpha alpha";
    std::ofstream(folder + "/docs/sub/b.txt") << "beta";
    std::string big;
    // The numbers 0 to 976 with their semicolons take 3798 bytes and then repeat; 40000 of them
    // make 155490 bytes, a file far larger than the two text files and easy to compress.
    for (int i = 0; i < 40000; ++i) big += std::to_string(i % 977) + ";";
    std::ofstream(folder + "/big.csv") << big;
}

// The sources written below dir/src, a folder for the windows' temporary files, and `argv` run in src.
void MakeFromSources(const testsupport::TempDir& dir, const std::vector<std::string>& argv) {
    WriteSources(dir / "src");
    fs::create_directories(dir / "temp");
    std::string output;
    // The program runs inside src, so "../made.zip" lands beside that folder and archiving "."
    // does not pick up the archive itself. A failed ASSERT leaves only this helper, which is why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(testsupport::RunProgram(argv, &output, &output, dir / "src"), 0) << output;
}

}  // namespace

TEST(PeerArchives, EachMakersArchiveOpensExtractsAndTests) {
    // One row per program and method. A new row has to archive the whole source folder to
    // "../made.zip", because the checks below expect the same three files from every maker.
    const Maker makers[] = {
        {"zip deflate", {"zip", "-qr", "../made.zip", "."}, ""},
        {"zip store", {"zip", "-qr0", "../made.zip", "."}, ""},
        {"zip bzip2", {"zip", "-qr", "-Z", "bzip2", "../made.zip", "."}, ""},
        {"zip traditional", {"zip", "-qr", "-P", "pw", "../made.zip", "."}, "pw"},
        {"zip split", {"zip", "-qr", "-s", "64k", "../made.zip", "."}, ""},
        {"7z deflate", {"7z", "a", "-tzip", "-bd", "../made.zip", "."}, ""},
        {"7z aes256", {"7z", "a", "-tzip", "-bd", "-mem=AES256", "-ppw", "../made.zip", "."}, "pw"},
        {"7z bzip2", {"7z", "a", "-tzip", "-bd", "-mm=BZip2", "../made.zip", "."}, ""},
        {"python deflate", {"python3", "-c",
                            "import zipfile,os\n"
                            "z=zipfile.ZipFile('../made.zip','w',zipfile.ZIP_DEFLATED)\n"
                            "[z.write(os.path.join(r,f),os.path.relpath(os.path.join(r,f),'.')) "
                            "for r,_,fs in os.walk('.') for f in fs]\nz.close()"}, ""},
    };
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.name);
        // A new folder for each maker matters: zip and 7z add to an archive that already exists,
        // so a leftover made.zip would mix two makers' entries.
        testsupport::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeFromSources(dir, maker.argv));

        const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer, dir / "temp");
        ZipWorkerRecord& record = *recordHeld;
        ScriptedPrompts prompts;
        // One reply is prepared for every maker, with an empty password for the unencrypted ones.
        // Nothing more is added before the extract and test jobs.
        prompts.passwords = {{PasswordChoice::Ok, maker.password}};
        ASSERT_EQ(OpenInViewer(record, dir / "made.zip", prompts), kJobDone);
        std::vector<uint32_t> files;
        // Folder entries have an empty file name and are left out. Some makers write them and the
        // Python script does not, so only the count of real files, 3, is the same for all.
        for (uint32_t i = 0; i < record.rows.size(); ++i)
            if (!record.rows[i].FileName().empty()) files.push_back(i);
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(record.passwordExpected, !maker.password.empty());

        ZipExtractOptions options;
        options.path = dir / "out/";
        fs::create_directories(options.path);
        ZipOpenArchiveAccess access(recordHeld);
        const ZipJobResult extracted = RunExtractJob(record, prompts, access, options, files);
        EXPECT_EQ(extracted.code, kJobDone);
        EXPECT_EQ(extracted.extracted, 3u);
        // The streamed front() is evaluated only when the check fails, that is, when there is at
        // least one question to show.
        EXPECT_TRUE(prompts.questionTexts.empty()) << prompts.questionTexts.front();
        for (const char* name : {"docs/a.txt", "docs/sub/b.txt", "big.csv"})
            EXPECT_EQ(testsupport::ReadWholeFile(dir / ("out/" + std::string(name))),
                      testsupport::ReadWholeFile(dir / ("src/" + std::string(name))))
                << name;

        // Testing reuses the record and access object that extraction has just used, so this also
        // checks that one job leaves them fit for the next.
        const ZipJobResult tested = RunTestJob(record, prompts, access, files);
        EXPECT_EQ(TestEndText(tested, files.size(), false), "Archive tested - OK");
    }
}

TEST(PeerArchives, HostileNamesAreRefusedOneByOneAndTheRestIsExtracted) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "temp");
    // The backslashes are unescaped twice, by C++ and then by Python, so the third evil name
    // reaches the archive as ..\evil3.txt. That entry is marked as made on DOS (0) and the others
    // as made on Unix (3).
    ASSERT_EQ(PythonZip(dir / "hostile.zip",
                        "for n in ['good1.txt', '../evil1.txt', '/tmp/evil2.txt', '..\\\\evil3.txt',\n"
                        "          'sub/../../evil4.txt', 'sub/good2.txt']:\n"
                        "    i = zipfile.ZipInfo(n)\n"
                        "    i.create_system = 0 if '\\\\' in n else 3\n"
                        "    z.writestr(i, 'payload of ' + n)"),
              0);
    const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer, dir / "temp");
    ZipWorkerRecord& record = *recordHeld;
    ScriptedPrompts prompts;
    ASSERT_EQ(OpenInViewer(record, dir / "hostile.zip", prompts), kJobDone);
    ASSERT_EQ(record.rows.size(), 6u);
    ZipExtractOptions options;
    // Two levels deep on purpose: "../evil1.txt" and "sub/../../evil4.txt" would both land in
    // target/, still inside the temporary folder, where the scan at the end would find them.
    options.path = dir / "target/deep/";
    fs::create_directories(options.path);
    // The four names have to be refused in the second round too, although without folders only
    // their last part would be needed. That round also finds good1.txt already extracted by the
    // first, and still no overwrite question is expected.
    for (const bool folders : {true, false}) {
        SCOPED_TRACE(folders ? "with folders" : "without folders");
        options.folders = folders;
        // Fresh prompts for each round, or the second would count the first one's four questions
        // as well.
        prompts = ScriptedPrompts();
        ZipOpenArchiveAccess access(recordHeld);
        const ZipJobResult result = RunExtractJob(record, prompts, access, options, AllRows(record));
        EXPECT_EQ(result.code, kJobDone);
        EXPECT_EQ(result.extracted, 2u);
        EXPECT_EQ(prompts.questionTexts.size(), 4u) << "each hostile name is refused on its own";
        EXPECT_TRUE(prompts.overwritePaths.empty());
    }
    EXPECT_TRUE(fs::exists(dir / "target/deep/good1.txt"));
    EXPECT_TRUE(fs::exists(dir / "target/deep/sub/good2.txt"));
    for (const auto& item : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_EQ(item.path().filename().string().find("evil"), std::string::npos) << item.path();
    // The absolute name points outside the temporary folder, so the scan above cannot see it.
    EXPECT_FALSE(fs::exists("/tmp/evil2.txt"));
}

TEST(PeerArchives, UnicodeAndCodePage437NamesAreShownAsText) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "temp");
    // Python sets the UTF-8 flag only for names that are not plain ASCII: the first entry gets it,
    // while cafX.txt does not. The X holds the place of one byte to be patched.
    ASSERT_EQ(PythonZip(dir / "names.zip",
                        "z.writestr('ñandú/年.txt', 'utf8')\n"
                        "dos = zipfile.ZipInfo('cafX.txt')\n"
                        "dos.create_system = 0\n"
                        "z.writestr(dos, 'cp437')"),
              0);
    // The second name as an old DOS archiver wrote it: code page 437, no UTF-8 flag.
    std::string bytes = testsupport::ReadWholeFile(dir / "names.zip");
    // The name stands in both the local header and the central directory, and both have to change
    // alike. Swapping one byte for one keeps all lengths and offsets valid, and the checksum
    // covers only the data. Each patch removes its own match, so searching again from the same
    // position moves on and ends. Byte 0x82 is é in code page 437.
    for (size_t at = bytes.find("cafX"); at != std::string::npos; at = bytes.find("cafX", at)) bytes[at + 3] = '\x82';
    std::ofstream(dir / "names.zip", std::ios::binary | std::ios::trunc) << bytes;

    const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer, dir / "temp");
    ZipWorkerRecord& record = *recordHeld;
    ScriptedPrompts prompts;
    ASSERT_EQ(OpenInViewer(record, dir / "names.zip", prompts), kJobDone);
    ASSERT_EQ(record.rows.size(), 2u);
    EXPECT_EQ(record.rows[0].Path(), "ñandú/");
    EXPECT_EQ(record.rows[0].FileName(), "年.txt");
    EXPECT_EQ(record.rows[1].FileName(), "café.txt");
    ZipExtractOptions options;
    options.path = dir / "out/";
    fs::create_directories(options.path);
    ZipOpenArchiveAccess access(recordHeld);
    EXPECT_EQ(RunExtractJob(record, prompts, access, options, AllRows(record)).extracted, 2u);
    // The name on disk has to be the converted UTF-8 text, not the raw 0x82 byte.
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/café.txt"), "cp437");
}

// ZipCrypto tells a wrong password by one byte of each file's header, so about one file in 256
// passes that check with a wrong one and fails only on its data. Test with a wrong password and
// "Saltar" at every question: nothing is called damaged, every file is named untested.
TEST(PeerArchives, ZipCryptoFilesSkippedAfterAWrongPasswordAreNotCalledDamaged) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "temp");
    // At 1 in 256, 600 files give on average about 2.3 that pass the check byte with the wrong
    // password, so the rare path is usually taken.
    constexpr int kFiles = 600;
    for (int i = 0; i < kFiles; ++i) {
        std::string content;
        // 1013 is prime and larger than 600, so each file starts with a different number and no
        // two have the same content.
        for (int j = 0; j < 300; ++j) content += std::to_string((i * 7919 + j * 31) % 1013) + ",";
        std::ofstream(dir / ("src/f" + std::to_string(i) + ".bin")) << content;
    }
    std::string output;
    // 7z takes the password joined to its switch: "-pright" means the password "right".
    ASSERT_EQ(testsupport::RunProgram({"7z", "a", "-tzip", "-bd", "-mem=ZipCrypto", "-pright", "../made.zip", "."},
                                      &output, &output, dir / "src"),
              0)
        << output;
    const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer, dir / "temp");
    ZipWorkerRecord& record = *recordHeld;
    ScriptedPrompts prompts;
    ASSERT_EQ(OpenInViewer(record, dir / "made.zip", prompts), kJobDone);
    ASSERT_EQ(record.rows.size(), size_t{kFiles});
    // 601 replies: the wrong password first, then 600 skips, enough for one at every file. They
    // are set after opening, so opening cannot use them up.
    prompts.passwords.assign(kFiles + 1, {PasswordChoice::Skip, ""});
    prompts.passwords.front() = {PasswordChoice::Ok, "wrong"};
    ZipOpenArchiveAccess access(recordHeld);
    const ZipJobResult tested = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_TRUE(prompts.questionTexts.empty()) << prompts.questionTexts.front();
    // Skipped files do not count as failures: allPassed stays true and rowsDone still reaches 600,
    // though every file is in the skipped list.
    EXPECT_TRUE(tested.allPassed);
    EXPECT_EQ(tested.rowsDone, size_t{kFiles});
    EXPECT_EQ(tested.skipped.size(), size_t{kFiles});
}

// A traditionally encrypted file with one data byte flipped, in Info-ZIP's archive and in ours: its
// check byte passes with the right password and its data then fails, as a wrong password's would
// 1 time in 256. unzip -t names the damage, and so does Test once the password is known to be
// right (it opened the file put first, or the person gives it again for the damaged file that
// comes first): "Bad CRC" and errors at the end, not a skipped password.
TEST(PeerArchives, DamagedTraditionallyEncryptedFileIsBadCrcOnceThePasswordIsKnownRight) {
    using Password = platform::ui::PasswordReply;
    // Both writers store this without compression, so a flipped byte shows up as a checksum
    // mismatch and not as a decompression error. DamageEntry gets its length, 25 bytes.
    const std::string badContent = "damaged data here, stored";
    const std::map<std::string, std::string> contents = {{"good.txt", "good data, readable"}, {"bad.txt", badContent}};
    // With bad.txt first, the password is given once, the data fails, and the same password is
    // given again. The closing Skip is a spare: one question too many would take it and show up in
    // passwordRetries.
    const std::vector<Password> givenAgain = {{PasswordChoice::Ok, "pw"}, {PasswordChoice::Ok, "pw"}, {PasswordChoice::Skip, ""}};
    const std::vector<Password> givenOnce = {{PasswordChoice::Ok, "pw"}, {PasswordChoice::Skip, ""}};
    const struct {
        const char* name;
        bool infoZip;                    // else our layer writes it
        std::vector<std::string> order;  // of the files in the archive
        std::vector<Password> passwords;
        // One flag for each password question expected, in order: false for a first request, true
        // for a repeated one.
        std::vector<bool> retries;
    } cases[] = {
        {"InfoZipOpenedAnotherFileFirst", true, {"good.txt", "bad.txt"}, givenOnce, {false}},
        {"InfoZipSamePasswordGivenAgain", true, {"bad.txt", "good.txt"}, givenAgain, {false, true}},
        {"OursOpenedAnotherFileFirst", false, {"good.txt", "bad.txt"}, givenOnce, {false}},
        {"OursSamePasswordGivenAgain", false, {"bad.txt", "good.txt"}, givenAgain, {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        fs::create_directories(dir / "src");
        fs::create_directories(dir / "temp");
        std::string output;
        if (c.infoZip) {
            std::vector<std::string> argv = {"zip", "-q0", "-P", "pw", "../made.zip"};
            // Files are named one by one, not as ".", so that they enter the archive in the order
            // the case needs.
            for (const std::string& name : c.order) {
                std::ofstream(dir / ("src/" + name)) << contents.at(name);
                argv.push_back(name);
            }
            ASSERT_EQ(testsupport::RunProgram(argv, &output, &output, dir / "src"), 0) << output;
        } else {
            std::vector<Entry> entries;
            for (const std::string& name : c.order) entries.push_back({name, contents.at(name)});
            WriteOurArchive(dir / "made.zip", entries, dir / "src", "pw", platform::ArchiveEncryption::traditional,
                            platform::ArchiveCompression::store);
        }
        testsupport::DamageEntry(dir / "made.zip", "bad.txt", badContent.size());
        // An independent check that the damage took effect; otherwise the expectations below would
        // say nothing about damaged data.
        EXPECT_NE(testsupport::RunProgram({"unzip", "-tqq", "-P", "pw", dir / "made.zip"}, &output, &output), 0)
            << "unzip finds the damage";

        ScriptedPrompts prompts;
        prompts.passwords = c.passwords;
        const ZipJobResult tested = TestEveryRow(dir / "made.zip", dir / "temp", prompts);
        EXPECT_EQ(tested.code, kJobDone);
        EXPECT_EQ(prompts.passwordRetries, c.retries);
        EXPECT_EQ(prompts.questionTexts, (std::vector<std::string>{"Bad CRC in file \n[bad.txt]\nContinue?"}));
        EXPECT_TRUE(tested.skipped.empty());
        EXPECT_EQ(TestEndText(tested, 2, false), "Archive tested - Errors");
    }
}

// 7-Zip's Deflate64 and LZMA entries, which the archive layer does not read, beside entries it
// reads: Test calls none of them damaged (no "Bad CRC" question, no "Errors"), tests the others and
// names the entries it could not test and why; Extract says the method is not supported.
TEST(PeerArchives, EntriesOfAMethodNotReadAreUntestedNotDamaged) {
    const struct {
        const char* name;
        const char* method;
    } cases[] = {{"Deflate64", "-m0=Deflate64"}, {"LZMA", "-mm=LZMA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeFromSources(dir, {"7z", "a", "-tzip", "-bd", c.method, "../made.zip", "."}));
        std::string output;
        // Written only after the first archive is made, so it is absent from that run. The second
        // 7z call adds it to the same archive with Deflate, an entry that can be read beside those
        // of the other method.
        std::ofstream(dir / "src/plain.csv") << testsupport::ReadWholeFile(dir / "src/big.csv");
        ASSERT_EQ(testsupport::RunProgram({"7z", "a", "-tzip", "-bd", "-mm=Deflate", "../made.zip", "plain.csv"}, &output, &output,
                                          dir / "src"),
                  0)
            << output;
        // 7z itself has to find the archive intact, so whatever the job leaves untested is due to
        // the method and not to damage.
        ASSERT_EQ(testsupport::RunProgram({"7z", "t", dir / "made.zip"}, &output, &output), 0) << output;

        const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer, dir / "temp");
        ZipWorkerRecord& record = *recordHeld;
        ScriptedPrompts prompts;
        ASSERT_EQ(OpenInViewer(record, dir / "made.zip", prompts), kJobDone);
        ZipOpenArchiveAccess access(recordHeld);
        const std::vector<uint32_t> rows = AllRows(record);
        const ZipJobResult tested = RunTestJob(record, prompts, access, rows);
        EXPECT_EQ(prompts.questionTexts, std::vector<std::string>{});
        EXPECT_TRUE(tested.allPassed);
        // The list has to be exactly big.csv, so plain.csv and the two small text files must not
        // be reported as unsupported.
        EXPECT_EQ(tested.unsupportedMethod, std::vector<std::string>{"big.csv"});
        EXPECT_EQ(TestEndText(tested, FilesAmongRows(record.rows, rows), false),
                  "Sin errores en los archivos comprobados.\n"
                  "1 archivo(s) sin comprobar: método de compresión no admitido.\n[big.csv]");

        ZipExtractOptions options;
        options.path = dir / "out/";
        fs::create_directories(options.path);
        // Only the unsupported entry is extracted, with the prompts still in use from the test
        // job. That job asked nothing, so the single question expected below belongs to this
        // extraction.
        const ZipJobResult extracted = RunExtractJob(record, prompts, access, options, RowsNamed(record, {"big.csv"}));
        EXPECT_EQ(extracted.extracted, 0u);
        ASSERT_EQ(prompts.questionTexts.size(), 1u);
        const std::string unsupported = common::SpanishArchiveErrorText(platform::CZipException::unsupported);
        // Only the start of the question is compared: file name and reason are fixed, what follows
        // them is left open.
        EXPECT_TRUE(prompts.questionTexts.front().starts_with("Can't extract file \n[big.csv]\n" + unsupported))
            << prompts.questionTexts.front();
    }
}
