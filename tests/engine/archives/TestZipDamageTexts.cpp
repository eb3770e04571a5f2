// What a person reads when an archive of a backup chain is damaged: the browser's question gives
// the archive layer's reason in Spanish, and none of the layer's English words, whatever the damage.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/archives/ZipBrowserOpenJob.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipExtractJob.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/EnglishWords.h"
#include "tests/support/TempDir.h"

using namespace engine;
using platform::ui::Answer;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// Loads the whole file, lets `change` edit the bytes, and writes them back over the truncated
// file, so an edit may shorten it as well as patch it.
void Rewrite(const std::string& path, const std::function<void(std::string&)>& change) {
    std::string bytes = testsupport::ReadWholeFile(path);
    change(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads a little-endian value: bytes 05 00 give 5. The casts to uint8_t keep bytes from 0x80 up
// from being sign-extended. `at + 1` must lie inside `bytes`.
uint16_t U16At(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

const std::string kLocalSig("PK\x03\x04", 4);
const std::string kCentralSig("PK\x01\x02", 4);

// The local header of the archive's first entry (a.txt) and the start of its data.
size_t FirstLocalHeader(const std::string& bytes) { return bytes.find(kLocalSig); }
size_t FirstDataStart(const std::string& bytes) {
    const size_t header = FirstLocalHeader(bytes);
    // A local header has 30 fixed bytes, with the name's length at 26 and the extra field's at 28.
    // For "a.txt" without an extra field, data starts 35 bytes after the header.
    return header + 30 + U16At(bytes, header + 26) + U16At(bytes, header + 28);
}

// The reason of a question "Can't ... \n[name]\n<reason>\nContinue?", the test's folder left out.
std::string ReasonOf(const std::string& question, const std::string& folder) {
    const size_t start = question.find("]\n");
    const size_t end = question.rfind("\nContinue?");
    // A question of another shape comes back whole, so a failing check prints it.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return question;
    std::string reason = question.substr(start + 2, end - start - 2);
    // Each search restarts at the beginning, so `folder` must not be empty or the loop would not
    // end.
    for (size_t at; (at = reason.find(folder)) != std::string::npos;)
        reason.erase(at, folder.size());
    return reason;
}

}  // namespace

TEST(ZipDamageTexts, ADamagedArchiveIsToldInSpanish) {
    std::string content;
    for (int i = 0; i < 2000; ++i)
        content += "line " + std::to_string(i) + "\n";
    const struct Case {
        std::string name;
        std::function<void(const std::string& path, const std::string& scratch)> damage;
        std::string detail;
    } cases[] = {
        {"copy cut inside its central directory",
         [](const std::string& path, const std::string&) {
             // Keeps 10 bytes of the last central header, which also drops the end record behind
             // it.
             Rewrite(path, [](std::string& b) { b.resize(b.rfind(kCentralSig) + 10); });
         },
         "registro de fin del directorio central"},
        {"local header overwritten",
         [](const std::string& path, const std::string&) {
             // "PK" stays and only the two bytes after it are zeroed; sizes and offsets do not
             // move.
             Rewrite(path, [](std::string& b) { b.replace(FirstLocalHeader(b) + 2, 2, std::string(2, '\0')); });
         },
         "no está la cabecera local de "},
        {"compressed data overwritten",
         [](const std::string& path, const std::string&) {
             // A first byte of 0xff gives deflate the reserved block type 3, so decompression
             // itself fails before any CRC comparison.
             Rewrite(path, [](std::string& b) { b.replace(FirstDataStart(b), 4, std::string(4, '\xff')); });
         },
         "los datos comprimidos no son válidos"},
        {"AES field overwritten",
         [](const std::string& path, const std::string& scratch) {
             // The chain's own archive is not encrypted, so an AES one takes its place under the
             // same path.
             fs::remove(path);
             WriteOurArchive(path, {{"a.txt", "secret"}}, scratch, "pw", platform::ArchiveEncryption::aes256);
             Rewrite(path, [](std::string& b) {
                 // The literal is split because "\x00AE" would read as one hex escape; the length
                 // is given because of the zero bytes.
                 const std::string field("\x01\x99\x07\x00\x02\x00" "AE", 8);
                 // Changes every copy of the field; "XY" no longer matches, which ends the loop.
                 for (size_t at; (at = b.find(field)) != std::string::npos;)
                     b.replace(at + 6, 2, "XY");
             });
         },
         "un campo AES dañado: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        fs::create_directories(dir / "temp");
        fs::create_directories(dir / "out");
        const std::vector<std::string> chain =
            WriteChain(dir / "backup", {{{"a.txt", content}}, {{"b.txt", "newest"}}}, dir / "scratch");
        c.damage(chain[0], dir / "aes");

        const auto recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Browser, dir / "temp");
        ScriptedPrompts prompts;
        // Opening the newest archive must succeed although the older one is already damaged; the
        // damage is told only during extraction.
        ASSERT_EQ(RunBrowserOpenJob(*recordHeld, prompts, chain[1]).code, kJobDone);
        // Yes goes on past the damaged a.txt to b.txt. One answer more is scripted than the single
        // question expected below.
        prompts.questions = {Answer::Yes, Answer::Yes};
        ZipChainAccess access(recordHeld);
        ZipExtractOptions options;
        options.path = dir / "out/";
        const ZipJobResult result = RunExtractJob(*recordHeld, prompts, access, options, AllRows(*recordHeld));
        EXPECT_EQ(result.extracted, 1u) << "the newest file comes back";
        ASSERT_EQ(prompts.questionTexts.size(), 1u);
        const std::string reason = ReasonOf(prompts.questionTexts[0], dir.Path());
        EXPECT_NE(reason.find("El archivo está dañado o no es un archivo ZIP. ("), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.detail), std::string::npos) << reason;
        EXPECT_TRUE(testsupport::EnglishWordsIn(reason).empty()) << reason;
    }
}
