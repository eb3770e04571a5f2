// The plug-ins' string stack as an export sees it: the stored call, PopString and PushString.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/PluginCall.h"

namespace {

// The stack's texts, top first, leaving it empty.
std::vector<std::string> TakeAll(StackItem** top, int stringSize) {
    std::vector<std::string> texts;
    std::string text;
    // PopItem returns false once the stack is empty, which ends the loop with the caller's top at
    // null.
    while (installer::PopItem(top, stringSize, text))
        texts.push_back(text);
    return texts;
}

// Every case starts with one entry already on the stack, so that a refused push can be seen to
// leave what was there as it was.
TEST(StringStack, PushesWithinTheStringSizeAndRefusesLongerTextsWhole) {
    struct Case {
        const char* name;
        int stringSize;
        std::string text;
        bool pushed;
    };
    // The size counts the terminating zero: 7 characters fit in 8 bytes, 8 do not. The last text
    // is built with its length of 5, or it would end at "ab"; it would fit in 8 bytes, so it is
    // the zero inside that gets it refused.
    const Case cases[] = {
        {"empty text", 8, "", true},
        {"one byte short of the size", 8, "1234567", true},
        {"as long as the size", 8, "12345678", false},
        {"longer than the size", 8, "/usr/bin/QuentoBackup", false},
        {"a size of one holds the empty text alone", 1, "", true},
        {"a size of one refuses a character", 1, "x", false},
        {"no size at all", 0, "", false},
        {"a zero byte inside", 8, std::string("ab\0cd", 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StackItem* top = nullptr;
        // Pushed with 16, not the case's own size, because "below" needs 6 bytes and would not fit
        // in a size of 1 or 0.
        ASSERT_TRUE(installer::PushItem(&top, 16, "below"));
        installer::StoreCall(nullptr, c.stringSize, nullptr, &top);
        const std::string text(c.text);
        EXPECT_EQ(installer::PushItem(&top, c.stringSize, text), c.pushed);
        const std::vector<std::string> expected =
            c.pushed ? std::vector<std::string>{c.text, "below"} : std::vector<std::string>{"below"};
        // entries pushed with a smaller size are read with the larger one
        EXPECT_EQ(TakeAll(&top, 16), expected);
    }
}

// Neither function is given a stack: both use the size and the address of top that StoreCall kept,
// and return 0 when done, 1 when not.
TEST(StringStack, PopStringAndPushStringWorkOnTheStoredCall) {
    StackItem* top = nullptr;
    installer::StoreCall(nullptr, 8, nullptr, &top);
    EXPECT_EQ(installer::PushString("first"), 0);
    EXPECT_EQ(installer::PushString("second"), 0);
    // 8 characters and the zero make 9 bytes against a size of 8, so "second" is still on top for
    // the first pop.
    EXPECT_EQ(installer::PushString("too long"), 1);

    char buffer[8] = "unset";
    EXPECT_EQ(installer::PopString(buffer), 0);
    EXPECT_STREQ(buffer, "second");
    EXPECT_EQ(installer::PopString(buffer), 0);
    EXPECT_STREQ(buffer, "first");
    // an empty stack leaves the destination as it was
    std::strcpy(buffer, "kept");
    EXPECT_EQ(installer::PopString(buffer), 1);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(top, nullptr);
}

TEST(StringStack, WithoutAStackNothingIsPoppedOrPushed) {
    // A null address of the stack, unlike the empty stack above. It also replaces the call stored
    // before, whose top was a local variable of another test.
    installer::StoreCall(nullptr, 8, nullptr, nullptr);
    char buffer[8] = "kept";
    EXPECT_EQ(installer::PopString(buffer), 1);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(installer::PushString("x"), 1);
    std::string text = "kept";
    EXPECT_FALSE(installer::PopText(text));
    EXPECT_EQ(text, "kept");
}

}  // namespace
