/*
 * Checks the program's texts along their whole path: a source of numbered literals goes through
 * the build's tool, the enciphered arrays it writes are read back, and ReadTextTable must return
 * each text by its number. Broken sources must make the tool fail with a message that names the
 * line or the text. The remaining tests use the table built into the program and check that its
 * texts suit their uses: their printf conversions, their length, how they begin and the marks of
 * the notification templates.
 */
#include "common/ProgramTextTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// exitCode stays -1 when the tool did not end by itself; key and table are filled only after an
// exit code of 0.
struct Generated {
    int exitCode = -1;
    std::string messages;
    std::vector<uint8_t> key;
    std::vector<uint8_t> table;
};

// The values of one "symbol[N] = { ... };" array of the tool's output.
std::vector<uint8_t> ArrayOf(const std::string& output, const std::string& symbol) {
    std::vector<uint8_t> bytes;
    // The space in front and the bracket behind make the whole name match, not a longer name that
    // contains it.
    const size_t at = output.find(" " + symbol + "[");
    if (at == std::string::npos)
        return bytes;
    const size_t open = output.find('{', at);
    const size_t close = output.find('}', open);
    std::istringstream body(output.substr(open + 1, close - open - 1));
    unsigned value = 0;
    char comma = 0;
    // A value counts only with a comma after it: "1, 2, 3," gives three bytes, while "1, 2, 3"
    // would lose the last one.
    while (body >> value >> comma)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

// Runs the build's enciphering tool on a source and reads back what it wrote.
Generated Generate(const testsupport::TempDir& dir, const std::string& source) {
    const std::string sourcePath = dir.WriteFile("texts.txt", source);
    const std::string output = dir / "texts.inc";
    // Each path stands in single quotes for the shell, and 2>&1 puts the error output into
    // messages.txt too, where the refusal tests look for it.
    const std::string command = std::string("'") + QB_MAKE_TEXT_TABLE + "' '" + output + "' '" + sourcePath +
                                "' kTestTable > '" + (dir / "messages.txt") + "' 2>&1";
    Generated result;
    const int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code; an end by a signal has no exit code and
    // stays -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.messages = dir.ReadFile("messages.txt");
    if (result.exitCode == 0) {
        const std::string content = dir.ReadFile("texts.inc");
        result.key = ArrayOf(content, "kProgramKeyStream");
        result.table = ArrayOf(content, "kTestTable");
    }
    return result;
}

// The printf conversions of a text, flags, width and precision left out: "%.2f" gives "%f".
std::string Conversions(const std::string& text) {
    std::string found;
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        // For "%.2f" at position 0 the search starts at 1, skips ".2" and stops at the f at 3. The
        // next search starts behind that letter, so the second sign of "%%" does not open another
        // conversion.
        at = text.find_first_not_of("-+ #0123456789.", at + 1);
        if (at == std::string::npos)
            break;
        found += '%';
        found += text[at];
    }
    return found;
}

// Matches do not overlap, as each search resumes behind the last match. The part must not be
// empty, or the search would stay in one place.
int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

// The key wraps round: from position 2 the four bytes meet 0x30, 0x10, 0x20 and 0x30, so 0x01
// becomes 0x11 and 0x02 becomes 0x32. With the last argument true a zero byte is combined like the
// others; with false it stays zero.
TEST(DecipherBlock, XorsWithTheKeyFromTheStartPositionAndCanKeepZeroBytes) {
    const uint8_t key[] = {0x10, 0x20, 0x30};
    const uint8_t in[] = {0x00, 0x01, 0x00, 0x02};
    uint8_t out[4];
    common::DecipherBlock(out, in, 4, key, 3, 2, true);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x30, 0x11, 0x20, 0x32}));
    common::DecipherBlock(out, in, 4, key, 3, 2, false);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x00, 0x11, 0x00, 0x32}));
}

TEST(ProgramTextTable, SourceTextsReadBackByNumber) {
    testsupport::TempDir dir;
    // The source leaves out number 1, which must read as empty, and splits text 3 over two lines,
    // the second ending in CR LF. Quotes inside a literal need no escape, and 4096 bytes is the
    // longest text the tool takes.
    std::string source =
        "# comment line\n"
        "\n"
        "0 = \"cero\"\n"
        "2 = \"con \"comillas\" y <\\r><\\n> tal cual\"\n"
        "3 = \"unido \"\n"
        "    \"en varias líneas\"\r\n"
        "4 = \"\"\n"
        "5 = \"" + std::string(4096, 'L') + "\"\n";
    std::vector<std::string> expected = {"cero", "", "con \"comillas\" y <\\r><\\n> tal cual",
                                         "unido en varias líneas", "", std::string(4096, 'L')};
    // Many texts of many lengths, so that the enciphered offsets meet every key position.
    for (int n = 6; n < 400; ++n) {
        // Text 6 is 42 times 'g'. The length falls to 0 at n = 43, since 43 * 7 = 301, so an empty
        // text also stands between filled ones.
        expected.push_back(std::string(static_cast<size_t>(n * 7 % 301), static_cast<char>('a' + n % 26)));
        source += std::to_string(n) + " = \"" + expected.back() + "\"\n";
    }
    const Generated generated = Generate(dir, source);
    ASSERT_EQ(generated.exitCode, 0) << generated.messages;
    ASSERT_EQ(generated.key.size(), 128u);
    for (size_t n = 0; n < expected.size(); ++n)
        EXPECT_EQ(common::ReadTextTable(generated.table, generated.key, static_cast<int>(n)), expected[n])
            << "text " << n;
    // Numbers just outside the table, 400 and -1, give the empty text and not an error.
    EXPECT_EQ(common::ReadTextTable(generated.table, generated.key, static_cast<int>(expected.size())), "");
    EXPECT_EQ(common::ReadTextTable(generated.table, generated.key, -1), "");
    EXPECT_EQ(common::ReadTextTable({}, generated.key, 0), "") << "missing table";
    EXPECT_EQ(common::ReadTextTable(generated.table, {}, 0), "") << "missing key";
    // The texts are not in the program in the clear.
    const std::string stored(generated.table.begin(), generated.table.end());
    EXPECT_EQ(stored.find("comillas"), std::string::npos);
}

// A refusal needs both a nonzero exit code and a message with the source's name and line; a length
// error names the text's number instead.
TEST(ProgramTextTable, ToolRefusesBrokenSources) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"1 = \"a\"\n1 = \"b\"\n", "texts.txt:2: text 1 defined twice"},
        {"1 = \"abierto\n", "texts.txt:1: literal not closed"},
        {"\"suelto\"\n", "texts.txt:1: literal without an entry number"},
        {"uno = \"a\"\n", "texts.txt:1: expected NUMBER"},
        {"1 = \"a\" sobra\n", "texts.txt:1: text after the closing quote"},
        {"1 = a\n", "texts.txt:1: expected a \"literal\""},
    };
    for (const auto& c : cases) {
        // Each source gets its own folder, so no output of an earlier run can be read by mistake.
        testsupport::TempDir dir;
        const Generated generated = Generate(dir, c.source);
        EXPECT_NE(generated.exitCode, 0) << c.source;
        EXPECT_NE(generated.messages.find(c.message), std::string::npos) << generated.messages;
    }
    testsupport::TempDir dir;
    // One byte more than the longest text accepted above.
    const Generated tooLong = Generate(dir, "7 = \"" + std::string(4097, 'x') + "\"\n");
    EXPECT_NE(tooLong.exitCode, 0);
    EXPECT_NE(tooLong.messages.find("text 7 is longer than 4096 bytes"), std::string::npos) << tooLong.messages;
}

TEST(GetProgramText, OutsideTheTableGivesTheEmptyText) {
    EXPECT_EQ(common::GetProgramText(-1), "");
    EXPECT_EQ(common::GetProgramText(107), "") << "the table ends at the last number the program reads";
    // The old content shows that a number outside the table clears the string instead of leaving
    // it untouched.
    std::string text = "previo";
    common::GetProgramText(1000, text);
    EXPECT_EQ(text, "");
    common::GetProgramText(27, text);
    EXPECT_EQ(text, common::GetProgramText(27));
}

// Every number the program reads has a text, and each text fits the way it is used.
TEST(GetProgramText, EveryTextTheProgramReadsFitsItsUse) {
    const struct {
        int number;
        const char* conversions;  // the printf conversions, in order
    } texts[] = {
        {6, "%d"},   {16, ""},  {25, ""},  {27, ""},  {29, ""},  {30, ""},     {31, ""},   {52, ""},
        {53, ""},    {68, "%f"}, {78, ""}, {79, ""},  {80, "%d%d"}, {81, ""},  {82, ""},   {83, ""},
        {98, ""},    {99, ""},  {100, ""}, {101, ""}, {102, ""}, {103, ""},    {104, ""},  {105, "%s"},
        {106, "%s"},
    };
    for (const auto& t : texts) {
        const std::string text = common::GetProgramText(t.number);
        EXPECT_FALSE(text.empty()) << "text " << t.number;
        // Kind and order must both match, because values are filled in by position: text 80 takes
        // two numbers, text 68 one decimal value.
        EXPECT_EQ(Conversions(text), t.conversions) << "text " << t.number << ": " << text;
    }
    // size() counts bytes, so an accented letter in UTF-8 takes two of the 63.
    EXPECT_LE(common::GetProgramText(52).size(), 63u) << "the tray tip holds 63 characters";
    EXPECT_EQ(common::GetProgramText(25).rfind("mailto:", 0), 0u);
    EXPECT_EQ(common::GetProgramText(29).rfind("https://", 0), 0u);
}

// A program text used as a format takes its values in order, without printf reading the text.
TEST(FillProgramText, ReplacesTheConversionsInOrder) {
    EXPECT_EQ(common::FillProgramText(6, {"0"}), "(código de error del sistema 0)");
    EXPECT_EQ(common::FillProgramText(80, {"6", "1"}), "Versión del sistema operativo: 6.1");
    EXPECT_EQ(common::FillProgramText(68, {"12.50"}).rfind("Los archivos seleccionados ocupan 12.50 GB y superan", 0), 0u);
    EXPECT_EQ(common::FillProgramText(80, {"6"}), "Versión del sistema operativo: 6.") << "a missing value reads as nothing";
    EXPECT_EQ(common::FillProgramText(6, {"%s%n"}), "(código de error del sistema %s%n)") << "values are not formats";
}

TEST(GetProgramText, NotificationTemplatesHoldEveryPartAndPlaceholder) {
    for (int number : {101, 102, 103}) {
        const std::string text = common::GetProgramText(number);
        // One of each is required first: find() gives npos, the largest value, for a missing
        // closing mark, and the order checks below would then pass.
        for (const char* mark : {"<SUBJECT>", "</SUBJECT>", "<MSG>", "</MSG>", "<BODY>", "</BODY>", "</TITLE>"})
            EXPECT_EQ(CountOf(text, mark), 1) << "text " << number << " " << mark;
        EXPECT_LT(text.find("<SUBJECT>"), text.find("</SUBJECT>"));
        EXPECT_LT(text.find("<MSG>"), text.find("</MSG>"));
        // The title closes inside the body part, between <BODY> and </BODY>.
        EXPECT_LT(text.find("<BODY>"), text.find("</TITLE>"));
        EXPECT_LT(text.find("</TITLE>"), text.find("</BODY>"));
        for (const char* placeholder : {"<#DATE>", "<#PRGVER>", "<#PRJNAME>", "<#STATUS>", "<#ERRNUM>", "<#WRNNUM>"})
            EXPECT_GE(CountOf(text, placeholder), 1) << "text " << number << " " << placeholder;
        EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos) << "line breaks are written as tokens";
    }
}
