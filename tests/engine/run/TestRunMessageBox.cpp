/*
 * Checks how engine::AskAndLog puts a prompt to a prompter and reports the exchange through a log
 * callback. Scripted prompters supply the answers, so no window is needed, and each call is
 * expected to return the scripted answer and log the message first, the answer second. The
 * installed prompter is shared by the whole process, so the fixture puts the earlier one back
 * after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/RunMessageBox.h"

namespace {

using platform::ui::Answer;

class RunMessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ui::InstallPrompter(m_previous); }
    // Read when the fixture is constructed, before a test body installs its own prompter.
    std::shared_ptr<platform::ui::Prompter> m_previous = platform::ui::CurrentPrompter();
};

TEST_F(RunMessageBoxTest, TheLoggedAnswerIsTheButtonThePromptGave) {
    const struct {
        Answer given;
        const char* word;
        // Level expected on the answer line: with 3, 0, 3 passed below, Cancel and Abort log at 3,
        // the other answers at 0.
        int level;
    } cases[] = {
        {Answer::Ok, "OK", 0}, {Answer::Cancel, "Cancel", 3}, {Answer::Yes, "Yes", 0},
        {Answer::No, "No", 0}, {Answer::Retry, "Retry", 0},   {Answer::Abort, "Abort", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        platform::ui::InstallPrompter(std::make_shared<platform::ui::UnattendedPrompter>(std::vector<Answer>{c.given}));
        std::vector<std::pair<int, std::string>> lines;
        platform::ui::Prompt prompt;
        // The line break must reach the log as a blank, keeping each entry on one line.
        prompt.text = "Error writing disk 2, zip part (1)\nRetry?";
        prompt.caption = "Error";
        prompt.buttons = platform::ui::Buttons::OkCancel;
        const Answer answer = engine::AskAndLog(
            prompt, [&](int level, const std::string& text) { lines.emplace_back(level, text); }, 3, 0, 3);
        EXPECT_EQ(answer, c.given);
        // Stops here on a wrong count, since the next checks index both lines.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::make_pair(3, std::string("Message Box - Error writing disk 2, zip part (1) Retry?")));
        EXPECT_EQ(lines[1], std::make_pair(c.level, std::string("User Answer - ") + c.word +
                                                        " [Error writing disk 2, zip part (1) Retry?]"));
    }
}

// A run that names its prompter (the one that answers unattended runs) is answered by it, never
// by the program's.
TEST_F(RunMessageBoxTest, ThePrompterTheRunNamesIsAsked) {
    auto program = std::make_shared<platform::ui::UnattendedPrompter>(std::vector<Answer>{Answer::Ok});
    platform::ui::InstallPrompter(program);
    // Scripted with a different answer from the installed prompter's, so the returned value shows
    // which one was asked.
    platform::ui::UnattendedPrompter named(std::vector<Answer>{Answer::Cancel});
    platform::ui::Prompt prompt;
    prompt.text = "Please, insert disk 2";
    std::vector<std::string> lines;
    const Answer answer = engine::AskAndLog(
        prompt, [&](int, const std::string& text) { lines.push_back(text); }, 0, 0, 3, &named);
    EXPECT_EQ(answer, Answer::Cancel);
    EXPECT_EQ(named.Asked().size(), 1u);
    EXPECT_TRUE(program->Asked().empty());
    EXPECT_EQ(lines, (std::vector<std::string>{"Message Box - Please, insert disk 2",
                                               "User Answer - Cancel [Please, insert disk 2]"}));
}

}  // namespace
