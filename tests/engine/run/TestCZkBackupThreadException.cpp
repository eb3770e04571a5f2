/*
 * Checks the text that the run's exception carries and how much of it GetErrorMessage copies into
 * a caller's buffer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/run/CZkBackupThreadException.h"

TEST(CZkBackupThreadException, CarriesItsTextOrTheCodeWhenItHasNone) {
    const CZkBackupThreadException cancel("Backup thread cancelled by user");
    EXPECT_STREQ(cancel.what(), "Backup thread cancelled by user");
    EXPECT_EQ(cancel.GetFlag(), 0);
    EXPECT_EQ(cancel.GetCode(), 0u);
    // An empty text is replaced by one built from the code, the third argument, which is 0 when
    // left out.
    EXPECT_EQ(CZkBackupThreadException("").GetText(), "ZaDez Error 0");
    EXPECT_EQ(CZkBackupThreadException("", 1, 4711).GetText(), "ZaDez Error 4711");
}

// Copies at most the maximum less two characters, then the terminating null: 10 gives the 8 of
// "Failed s" and 2 gives an empty string.
TEST(CZkBackupThreadException, GetErrorMessageLeavesRoomForOneMoreCharacter) {
    const CZkBackupThreadException e("Failed saving files list (wo CRC)");
    const struct {
        unsigned maximum;
        const char* copied;  // null: the buffer is not touched
    } cases[] = {{10, "Failed s"}, {2, ""}, {1, nullptr}, {0, nullptr}, {100, "Failed saving files list (wo CRC)"}};
    for (const auto& c : cases) {
        char buffer[128];
        // The filler shows whether the call wrote anything.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_TRUE(e.GetErrorMessage(buffer, c.maximum));
        if (c.copied) {
            EXPECT_STREQ(buffer, c.copied) << c.maximum;
        } else {
            EXPECT_EQ(buffer[0], '#') << c.maximum;
        }
    }
}
