// What nobody at the computer answers to the questions beyond message boxes: no password, the
// folders and ticks as offered, overwrite everything, no offer taken, no file.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Prompter.h"

namespace {

using namespace platform::ui;

TEST(Questions, TheUnattendedAnswersChangeNothingAndTypeNoPassword) {
    const std::shared_ptr<Prompter> previous = InstallPrompter(std::make_shared<UnattendedPrompter>());
    EXPECT_EQ(AskPassword({false}).choice, PasswordChoice::Cancel);
    EXPECT_EQ(AskPassword({true}).choice, PasswordChoice::Cancel);
    std::vector<FolderRow> folders = {{"Folder 1", "/home/ana/"}};
    EXPECT_TRUE(AskFolders("caption", folders));
    EXPECT_EQ(folders[0].path, "/home/ana/");
    std::vector<TickRow> ticks = {{"a.zip", true, true}, {"b.zip", false, false}};
    EXPECT_TRUE(AskTicks("caption", ticks));
    EXPECT_TRUE(ticks[0].ticked);
    EXPECT_FALSE(ticks[1].ticked);
    const OverwriteReply overwrite = AskOverwrite({});
    EXPECT_EQ(overwrite.choice, OverwriteChoice::Yes);
    EXPECT_TRUE(overwrite.applyToAll);
    EXPECT_FALSE(CurrentPrompter()->AskOffer({"caption", "text", "offer"}));
    EXPECT_EQ(AskOpenFile({}), "");
    InstallPrompter(previous);
}

}  // namespace
