/*
 * Checks the stored form of passwords and the key table it depends on. Scrambling rotates each
 * byte left by three bits and XORs it with the table byte for its position, then writes two
 * hexadecimal digits; reading reverses those steps. Calls that name no table use the one held by
 * ScrambleKey, which is shared by the whole process, so the tests set or clear it before relying
 * on it. The last tests load that table from a key file in a temporary home folder.
 */
#include "common/CZkBkPassword.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include "common/ScrambleKey.h"
#include "tests/support/TempDir.h"

namespace {

// Undoes the rotation, so tests can work out expected bytes without calling the code under test.
// The cast drops the bits that the left shift pushes above the byte.
uint8_t RotateRight3(uint8_t b) {
    return static_cast<uint8_t>(b >> 3 | b << 5);
}

// Short enough to work results out by hand, and shorter than several test passwords, so round
// trips also go past its end.
const std::vector<uint8_t> kSmallTable = {0x21, 0x00, 0xFE, 0x7C, 0x13};

// Each test starts with the default table as the current one, and clearing it afterwards keeps a
// table set by one test from reaching the next.
class CZkBkPasswordTest : public ::testing::Test {
protected:
    void SetUp() override { ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()}); }
    void TearDown() override { ScrambleKey::SetCurrent({}); }
};

}  // namespace

TEST_F(CZkBkPasswordTest, RoundTripStoresTwoUpperCaseDigitsPerByte) {
    std::string allBytes;
    // Starts at 1 because a decoded 0 ends the password, so a zero byte could not make the round
    // trip.
    for (int b = 1; b < 256; ++b)
        allBytes += static_cast<char>(b);
    const std::string passwords[] = {"a", "secreto", "contraseña con ñ y €", std::string(300, 'k'), allBytes};
    for (const std::vector<uint8_t>& table : {std::vector<uint8_t>(ScrambleKey::DefaultTable().begin(),
                                                                   ScrambleKey::DefaultTable().end()),
                                              kSmallTable}) {
        ScrambleKey::SetCurrent(table);
        for (const std::string& plain : passwords) {
            CZkBkPassword password;
            password.SetPassword(plain);
            const std::string& stored = password.GetScrambled();
            EXPECT_EQ(stored.size(), 2 * plain.size());
            EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << stored;
            EXPECT_EQ(stored.find(plain), std::string::npos);
            EXPECT_EQ(password.GetPassword(), plain);
        }
    }
}

TEST_F(CZkBkPasswordTest, EmptyPasswordStoresAndReadsEmpty) {
    CZkBkPassword password;
    password.SetPassword("");
    EXPECT_EQ(password.GetScrambled(), "");
    EXPECT_EQ(password.GetPassword(), "");
}

TEST_F(CZkBkPasswordTest, ValueBelowSixteenKeepsItsLeadingZero) {
    // The byte that scrambles to 0x0B at position 0.
    const char plain = static_cast<char>(RotateRight3(0x0B ^ kSmallTable[0]));
    EXPECT_EQ(CZkBkPassword::Scramble(std::string(1, plain), kSmallTable), "0B");
    EXPECT_EQ(CZkBkPassword::Unscramble("0B", kSmallTable), std::string(1, plain));
}

TEST_F(CZkBkPasswordTest, OddNumberOfDigitsReadsWithALeadingZero) {
    // "ABC" is taken as "0ABC", giving the pairs 0A and BC, so the zero goes in front and not
    // after the last digit.
    const std::string expected = {static_cast<char>(RotateRight3(0x0A ^ kSmallTable[0])),
                                  static_cast<char>(RotateRight3(0xBC ^ kSmallTable[1]))};
    EXPECT_EQ(CZkBkPassword::Unscramble("ABC", kSmallTable), expected);
    // "1" reads as "01": the byte 0x01 ^ 0x21.
    EXPECT_EQ(CZkBkPassword::Unscramble("1", kSmallTable), std::string(1, static_cast<char>(RotateRight3(0x20))));
}

TEST_F(CZkBkPasswordTest, PairThatGivesZeroEndsThePassword) {
    // At position 2 the stored value equal to the table byte gives the byte 0.
    char zeroPair[3];
    std::snprintf(zeroPair, sizeof zeroPair, "%02X", kSmallTable[2]);
    // "ab" scrambles to "2A13", then the pair FE meets the table byte 0xFE and gives 0. The digits
    // after it must be ignored, although they are valid hexadecimal.
    const std::string stored = CZkBkPassword::Scramble("ab", kSmallTable) + zeroPair + "4142";
    EXPECT_EQ(CZkBkPassword::Unscramble(stored, kSmallTable), "ab");
    // A pair that decodes to 0 at the start gives the empty password.
    EXPECT_EQ(CZkBkPassword::Unscramble("21", kSmallTable), "");
}

TEST_F(CZkBkPasswordTest, WithoutATableNothingIsStoredOrRead) {
    // Must run while the default table is still current; after the next line the same call would
    // give an empty text, and the read below would prove nothing.
    const std::string stored = CZkBkPassword::Scramble("secreto");
    ScrambleKey::SetCurrent({});
    CZkBkPassword password;
    password.SetPassword("secreto");
    EXPECT_EQ(password.GetScrambled(), "");
    password.SetScrambled(stored);
    EXPECT_EQ(password.GetPassword(), "");
}

// A run encrypts with what the exact read gives: a stored text that is not exactly a scrambled
// password is refused instead of read as some other password.
TEST_F(CZkBkPasswordTest, TheExactReadRefusesEveryTextScrambleWouldNotHaveWritten) {
    // This is "2A13", so the cases below are that text with one thing changed, apart from the
    // empty one. Unscramble tolerates an odd length and an early end; the exact read must not.
    const std::string stored = CZkBkPassword::Scramble("ab", kSmallTable);
    char zeroPair[3];
    std::snprintf(zeroPair, sizeof zeroPair, "%02X", kSmallTable[2]);
    struct Case {
        std::string text;
        const char* plain;  // null: refused
    };
    const Case cases[] = {
        {stored, "ab"},
        {"", nullptr},
        {stored.substr(1), nullptr},              // odd length
        {stored + "G1", nullptr},                 // not hexadecimal
        {stored + "\n", nullptr},                 // a line end after it
        {stored + zeroPair + "4142", nullptr},    // a pair that ends it early
    };
    for (const Case& c : cases) {
        const platform::Result<platform::zip::ZipPassword> read = CZkBkPassword::UnscrambleExactly(c.text, kSmallTable);
        EXPECT_EQ(read.Ok(), c.plain != nullptr) << c.text;
        if (c.plain && read) {
            EXPECT_EQ(read->View(), c.plain);
        }
        if (!c.plain) {
            EXPECT_EQ(read.GetError().Text(), "el password guardado está dañado") << c.text;
        }
    }
    // A correct text with an empty table gets its own message, so a missing key is not reported as
    // a damaged password.
    EXPECT_EQ(CZkBkPassword::UnscrambleExactly(stored, {}).GetError().Text(), "la clave de cifrado del programa no está cargada");
}

TEST_F(CZkBkPasswordTest, TheKeyCheckTellsTablesApart) {
    const std::string check = CZkBkPassword::KeyCheck(kSmallTable);
    EXPECT_EQ(check.size(), 8u);
    EXPECT_EQ(check.find_first_not_of("0123456789ABCDEF"), std::string::npos) << check;
    EXPECT_EQ(CZkBkPassword::KeyCheck(kSmallTable), check);
    EXPECT_NE(CZkBkPassword::KeyCheck(), check);
    std::vector<uint8_t> other = kSmallTable;
    // Flipping one bit of the last byte shows that the check covers the table to its end.
    other.back() ^= 1;
    EXPECT_NE(CZkBkPassword::KeyCheck(other), check);
}

TEST_F(CZkBkPasswordTest, MissingKeyFileIsCreatedWithTheDefaultTableForTheOwnerOnly) {
    testsupport::TempDir home;
    // Drops the table from SetUp, so the one compared below can only have come from Load.
    ScrambleKey::SetCurrent({});
    const platform::Status loaded = ScrambleKey::Load(home.Path());
    ASSERT_TRUE(loaded) << loaded.GetError().Text();
    struct stat st {};
    ASSERT_EQ(stat((home / ScrambleKey::kFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto defaults = ScrambleKey::DefaultTable();
    EXPECT_EQ(ScrambleKey::Current(), std::vector<uint8_t>(defaults.begin(), defaults.end()));

    const platform::Result<std::vector<uint8_t>> reread = ScrambleKey::ReadKeyFile(home / ScrambleKey::kFileName);
    ASSERT_TRUE(reread) << reread.GetError().Text();
    EXPECT_EQ(*reread, ScrambleKey::Current());
    ScrambleKey::SetCurrent({});
    ASSERT_TRUE(ScrambleKey::Load(home.Path()));  // an existing file is read, not rewritten
    EXPECT_EQ(ScrambleKey::Current(), *reread);
}

TEST_F(CZkBkPasswordTest, KeyFileOfTheInstallationScramblesItsPasswords) {
    testsupport::TempDir home;
    // Spaces, line ends and letter case do not matter, and pairs may be written together: this
    // reads as the five bytes of kSmallTable.
    home.WriteFile(ScrambleKey::kFileName, "21 00 fe\n7C13\n");
    const platform::Status loaded = ScrambleKey::Load(home.Path());
    ASSERT_TRUE(loaded) << loaded.GetError().Text();
    EXPECT_EQ(ScrambleKey::Current(), kSmallTable);
    EXPECT_EQ(CZkBkPassword::Scramble("clave"), CZkBkPassword::Scramble("clave", kSmallTable));
}

TEST_F(CZkBkPasswordTest, BrokenKeyFileLeavesNoTableAndStaysAsItIs) {
    // In order: no digits, an odd count, characters that are not hexadecimal, and a last byte with
    // one digit. Unlike a missing file, an empty one is refused and not filled with the default
    // table.
    for (const char* content : {"", "ABC", "XY12", "00 11 2"}) {
        testsupport::TempDir home;
        home.WriteFile(ScrambleKey::kFileName, content);
        const platform::Status loaded = ScrambleKey::Load(home.Path());
        EXPECT_FALSE(loaded) << content;
        EXPECT_NE(loaded.GetError().Text().find(ScrambleKey::kFileName), std::string::npos) << loaded.GetError().Text();
        // SetUp had made the default table current, so the first round shows that a failed Load
        // also clears the table already in use. Scramble then returns an empty text instead of
        // using the wrong key.
        EXPECT_TRUE(ScrambleKey::Current().empty());
        EXPECT_EQ(home.ReadFile(ScrambleKey::kFileName), content);
        EXPECT_EQ(CZkBkPassword::Scramble("clave"), "");
    }
}
