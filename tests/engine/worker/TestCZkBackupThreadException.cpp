/*
 * Checks that a backup thread's exception returns the text it was given, or a numbered default for
 * an empty one.
 */
#include <gtest/gtest.h>

#include "engine/worker/CZkBackupThreadException.h"

TEST(CZkBackupThreadException, CarriesItsTextOrANumberedOneWhenItHasNone) {
    const CZkBackupThreadException cancel("Backup thread cancelled by user");
    EXPECT_STREQ(cancel.what(), "Backup thread cancelled by user");
    EXPECT_STREQ(CZkBackupThreadException("").what(), "ZaDez Error 0");
}
