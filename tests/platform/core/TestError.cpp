/*
 * Checks the sentence an Error builds from action, path and reason, and that Status and Result
 * hand the same Error on to the caller.
 */
#include "platform/core/Error.h"

#include <gtest/gtest.h>

using platform::Error;

TEST(Error, TextNamesTheActionThePathAndTheReason) {
    struct Case {
        Error error;
        const char* text;
    };
    // An empty part goes together with its separator, as in "/x: gone". A bare errno value is put
    // into the system's words; where words come with the code, as for ENOSPC, the words are shown.
    const Case cases[] = {
        {Error(), ""},
        {Error("reading", "/home/ana/a.txt", EACCES), "reading /home/ana/a.txt: Permission denied"},
        {Error("reading", "/home/ana/a.txt", "line 12 is damaged"), "reading /home/ana/a.txt: line 12 is damaged"},
        {Error("", "/x", "gone"), "/x: gone"},
        {Error("stopping the run", "", "time-out"), "stopping the run: time-out"},
        {Error("writing", "/x", ENOSPC, "the disk is full"), "writing /x: the disk is full"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error.Text(), c.text);
    EXPECT_FALSE(Error().IsSet());
    EXPECT_EQ(Error("a", "b", EIO).SystemCode(), EIO);
}

TEST(Error, StatusAndResultCarryTheFailure) {
    platform::Status ok;
    EXPECT_TRUE(ok.Ok());
    // An Error converts to a failed Status, which then tests false.
    platform::Status failed = Error("removing", "/t", ENOENT);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.GetError().Path(), "/t");

    platform::Result<int> value = 7;
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 7);
    platform::Result<std::string> none = Error("opening", "/t", ENOENT);
    EXPECT_FALSE(none.Ok());
    EXPECT_EQ(none.GetError().Text(), "opening /t: No such file or directory");
}
