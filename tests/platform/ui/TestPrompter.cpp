/*
 * Checks how questions reach the installed prompter and what an unattended one answers. The
 * installed prompter is shared by the whole process, so a test that replaces it has to put the
 * earlier one back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/Prompter.h"

using namespace platform::ui;

TEST(Prompter, UnattendedAnswersScriptedAnswersFirstThenDefaultsAndRecordsPrompts) {
    UnattendedPrompter prompter({Answer::No});
    Prompt erase{"Erase the disc?", "QuentoBackup", Buttons::YesNo, Icon::Question, Answer::Yes};
    EXPECT_EQ(prompter.Ask(erase), Answer::No);
    // The single scripted No is used up by now, so the prompt's own default, Yes, is returned.
    EXPECT_EQ(prompter.Ask(erase), Answer::Yes);
    ASSERT_EQ(prompter.Asked().size(), 2u);
    EXPECT_EQ(prompter.Asked()[0].text, "Erase the disc?");
}

TEST(Prompter, InstalledPrompterServesEveryThreadAndCanBeSwappedBack) {
    auto mine = std::make_shared<UnattendedPrompter>(std::vector<Answer>{Answer::Retry});
    auto previous = InstallPrompter(mine);
    ASSERT_NE(previous, nullptr);
    Answer fromWorker = Answer::Ok;
    std::thread worker([&] { fromWorker = Ask({"Insert the next disk", "", Buttons::RetryCancel, Icon::None, Answer::Cancel}); });
    // Joining first makes the worker's write to fromWorker visible here.
    worker.join();
    EXPECT_EQ(fromWorker, Answer::Retry);
    ShowMessage("done");
    // The worker's question and the message shown above are both recorded.
    EXPECT_EQ(mine->Asked().size(), 2u);
    InstallPrompter(previous);
    EXPECT_EQ(CurrentPrompter(), previous);
}

TEST(Prompter, OfferedAnswersMatchTheButtons) {
    EXPECT_TRUE(IsOffered(Buttons::YesNoCancel, Answer::Cancel));
    EXPECT_FALSE(IsOffered(Buttons::YesNo, Answer::Cancel));
    EXPECT_FALSE(IsOffered(Buttons::Ok, Answer::Yes));
    EXPECT_TRUE(IsOffered(Buttons::AbortRetryIgnore, Answer::Ignore));
}
