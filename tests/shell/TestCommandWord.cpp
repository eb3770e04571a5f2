#include <gtest/gtest.h>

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(shell::CommandWord(c.line), c.word);
        EXPECT_EQ(shell::TrimmedCommandWord(c.line), c.trimmed);
    }
}

}  // namespace
