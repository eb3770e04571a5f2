/*
 * Pins down, with tables of exact results, how a command line is cut to its command word and how a
 * word is made printable.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/CommandWord.h"

namespace {

TEST(CommandWord, CutAtSlashAndEqualsFromTheSecondCharacter) {
    const struct {
        const char* line;
        const char* word;
        const char* trimmed;
    } cases[] = {
        {"/ShowMonitor", "/ShowMonitor", "/ShowMonitor"},
        {"/ManualStart=Proj", "/ManualStart", "/ManualStart"},
        {"/Demo/Quit", "/Demo", "/Demo"},
        {"/Quit ", "/Quit ", "/Quit"},
        {"/Quit=a/b", "/Quit", "/Quit"},
        {"ShowMonitor", "ShowMonitor", "ShowMonitor"},
        {"=x", "=x", "=x"},
        {"/", "/", "/"},
        {"a=b/c", "a", "a"},
        {"", "", ""},
    };
    // The first character never ends the word, so "/" and "=x" stay whole. After it the earlier
    // separator wins: "/Quit=a/b" stops at the equals sign.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(shell::CommandWord(c.line), c.word);
        EXPECT_EQ(shell::TrimmedCommandWord(c.line), c.trimmed);
    }
}

TEST(CommandWord, ControlCharactersAreWrittenAsEscapes) {
    // Words are std::string so that a NUL can sit inside one; the explicit length 7 keeps "end"
    // after it. Backslashes and non-ASCII letters are expected unchanged.
    const struct {
        std::string word;
        std::string printable;
    } cases[] = {
        {"/ShowMonitor", "/ShowMonitor"},
        {"Bad\r  #E#PRJ#Forged#line", "Bad\\r  #E#PRJ#Forged#line"},
        {"a\nb\tc", "a\\nb\\tc"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x1b[2Jdel\x7f", "\\x1B[2Jdel\\x7F"},
        {"año \\ ok", "año \\ ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printable);
        EXPECT_EQ(shell::PrintableWord(c.word), c.printable);
    }
}

}  // namespace
