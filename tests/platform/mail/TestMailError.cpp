// What the mail client's failures keep of the server's reply for words of another language: the
// status alone.

#include <gtest/gtest.h>

#include <string>

#include "platform/mail/MailError.h"

namespace {

TEST(MailReplyStatus, IsTheCodeAndTheEnhancedCodeWithoutTheServersWords) {
    const struct {
        const char* reply;
        const char* status;
    } cases[] = {
        {"535 5.7.8 Authentication credentials invalid", "535 5.7.8"},
        {"550 5.1.1", "550 5.1.1"},
        {"554 Transaction failed", "554"},
        {"451-4.3.0 first line 451 4.3.0 last line", "451 4.3.0"},
        {"421", "421"},
        {"550 5.1.1234 not an enhanced code", "550"},
        {"550 55.1.1 nor this", "550"},
        {"550 5.1. nor this", "550"},
        {"5501 no code", ""},
        {"Service not available", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::MailReplyStatus(c.reply), c.status) << c.reply;
}

}  // namespace
