/*
 * Checks the text line that stores one catalogue entry, and the rule that keeps an entry's path
 * below a root folder. ToLine writes the nine fields of layout 104 with semicolons between them,
 * FromLine reads them back for a given layout version, and the tests compare both directions.
 * Refusals are tested as closely as successes, since a misread line would put a value in the wrong
 * field. The expected dates are local time, so the line tests share a fixture for the time zone.
 */
#include <gtest/gtest.h>

#include "projects/catalogue/CBkFileEntry.h"
#include "tests/support/LocaleAndZone.h"

namespace {

// ToLine writes wall-clock time, so the expected text holds in one zone only: 1277978400 is 10:00
// UTC and becomes 12:00:00 with Madrid's two hours of summer time.
class FileEntryLine : public testsupport::MadridTimeTest {};

TEST_F(FileEntryLine, WritesTheStoredLayout) {
    CBkFileEntry entry;
    entry.FileName = "a;b.txt";
    entry.Folder = "Docs/";
    entry.Size = -5;
    entry.Time = platform::Time(1277978400);  // 1 July 2010 12:00:00 in Madrid (summer time)
    entry.Attributes = 0x21;
    entry.Crc = 0xABCDEF01;
    entry.FolderHash = 0x1;
    entry.NameHash = 0xFFFFFFFF;
    entry.ArchiveNumber = 12;
    // Attributes, CRC and hashes are written in upper-case hexadecimal without prefix or padding,
    // so 0x21 gives 21 and 0x1 gives 1. Size and archive number are decimal, and a negative size
    // keeps its sign.
    EXPECT_EQ(entry.ToLine(), "\"a;b.txt\";\"Docs/\";-5;01/07/2010 12:00:00;21;ABCDEF01;1;FFFFFFFF;12");

    CBkFileEntry back;
    const platform::Status parsed = back.FromLine(entry.ToLine(), 104);
    ASSERT_TRUE(parsed) << parsed.GetError().Text();
    EXPECT_EQ(back, entry);
}

TEST_F(FileEntryLine, QuotesAndSemicolonsInsideNamesSurviveTheCurrentLayout) {
    // A semicolon alone must not end a name, nor may a quote alone. The last name is a single
    // quote, the shortest text that could be taken for the closing one.
    for (const std::string& name : {std::string("say \"hi\".txt"), std::string("x;y;z"), std::string("\"")}) {
        CBkFileEntry entry;
        entry.FileName = name;
        entry.Folder = "we;ird \"dir\"/";
        entry.Time = platform::Time(1142414430);
        CBkFileEntry back;
        const platform::Status parsed = back.FromLine(entry.ToLine(), 104);
        ASSERT_TRUE(parsed) << name << ": " << parsed.GetError().Text();
        EXPECT_EQ(back.FileName, name);
        EXPECT_EQ(back.Folder, entry.Folder);
    }
}

TEST_F(FileEntryLine, RefusesLinesThatAreNotFileLines) {
    struct Case {
        const char* line;
        int version;
    };
    const Case cases[] = {
        {"\"a\";\"\";1;01/01/2005 00:00:00;20;0;0;0", 104},            // a field short
        {"a;;1;01/01/2005 00:00:00;20;0;0;0;1", 104},                  // not quoted
        {"\"a\";\"\";x1;01/01/2005 00:00:00;20;0;0;0;1", 104},         // size not a number
        {"\"a\";\"\";1;01/01/2005 00:00:00;2G;0;0;0;1", 104},          // attributes not hexadecimal
        {"\"a\";\"\";1;01/01/2005 00:00:00;20;0;0;0;", 104},           // archive number missing
        {"\"a\";\"\";1;01/01/2005 00:00:00;20;0;1", 102},              // fine at 102 ...
        {"a;b;1;01/01/2005 00:00:00;0", 100},                          // a field short at 100
        {"\"ab\";\";1;01/01/2005 00:00:00;20;0;0;0;1", 104},          // no quote opens the folder
    };
    for (const Case& c : cases) {
        CBkFileEntry entry;
        const platform::Status parsed = entry.FromLine(c.line, c.version);
        // Just one case may parse, and it is recognised by its text, not by a flag in the table.
        // Another good line added above needs this condition changed as well.
        EXPECT_EQ(parsed.Ok(), std::string(c.line) == "\"a\";\"\";1;01/01/2005 00:00:00;20;0;1") << c.line;
        EXPECT_EQ(parsed.GetError().Reason().empty(), parsed.Ok()) << c.line;
    }
}

TEST_F(FileEntryLine, ReadsHexadecimalFieldsWhole) {
    // The CRC field of a line at 104, with the attributes, hashes and archive number around it.
    struct Case {
        const char* crc;
        bool ok;
        uint32_t value;
    };
    // The limit is on the value, not on the digits: ten digits pass when the leading ones are
    // zeros, while 100000000 is 2^32 and fails. The characters ` and @ come just before a and A in
    // ASCII, so they catch a range check that is off by one.
    const Case cases[] = {
        {"FFFFFFFF", true, 0xFFFFFFFFu},  {"00000000ab", true, 0xABu},  // leading zeros past 8 digits
        {"aBcD0129", true, 0xABCD0129u},  {"100000000", false, 0},     // beyond 32 bits
        {"", false, 0},  {"0x1F", false, 0}, {"+1", false, 0}, {"-1", false, 0}, {" 1", false, 0},
        {"1 ", false, 0}, {"G", false, 0},   {"`", false, 0},  {"@", false, 0}, {"\xc3\xa9", false, 0},
    };
    for (const Case& c : cases) {
        CBkFileEntry entry;
        // The tested text is the sixth field. The known values around it show at once if a field
        // is skipped or shifted.
        const std::string line = std::string("\"a\";\"\";1;01/01/2005 00:00:00;20;") + c.crc + ";7;8;1";
        EXPECT_EQ(entry.FromLine(line, 104).Ok(), c.ok) << line;
        if (c.ok) {
            EXPECT_EQ(entry.Crc, c.value) << line;
            EXPECT_EQ(entry.Attributes, 0x20u);
            EXPECT_EQ(entry.FolderHash, 7u);
            EXPECT_EQ(entry.NameHash, 8u);
        }
    }
}

TEST(FileEntryNames, StayInsideTheirRoot) {
    struct Case {
        const char* folder;
        const char* name;
        const char* root;
        bool inside;
    };
    // Root, folder and name are joined as plain text, so a missing "/" matters. Dots are judged by
    // whole path parts: "..foo" is an ordinary name, but a part that is "." or ".." is refused,
    // and so is the empty part in "Docs//".
    const Case cases[] = {
        {"", "a.txt", "/r/", true},
        {"Docs/Sub/", "a.txt", "/r/", true},
        {"..foo/", "..bar", "/r/", true},
        {"/Docs/", "a.txt", "/r", true},  // below a root path written without its closing "/"
        {"/", "a.txt", "/r", true},
        {"", "a.txt", "/r", false},       // "/ra.txt", beside the root
        {"Docs/", "a.txt", "/r", false},  // "/rDocs/a.txt"
        {"/Docs/", "a.txt", "/r/", false},
        {"/etc/", "passwd", "", false},
        {"../", "a.txt", "/r/", false},
        {"Docs/../../", "a.txt", "/r/", false},
        {"Docs/..", "a.txt", "/r/", false},
        {"./", "a.txt", "/r/", false},
        {"Docs//", "a.txt", "/r/", false},
        {"", "..", "/r/", false},
        {"", ".", "/r/", false},
        {"", "", "/r/", false},
        {"", "x/../../y", "/r/", false},
    };
    for (const Case& c : cases) {
        CBkFileEntry entry;
        entry.Folder = c.folder;
        entry.FileName = c.name;
        EXPECT_EQ(entry.StaysInsideRoot(c.root), c.inside) << c.folder << " " << c.name << " in " << c.root;
    }
}

}  // namespace
