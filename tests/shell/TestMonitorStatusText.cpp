/*
 * Fixes the exact wording of the monitor's status texts, mixed languages and odd spacing included.
 * ProgressStatusText builds its text from the state bits, percentage, file count and size, while
 * ShortStatusText has only the state and percentage to go by. The two differ in places, so each
 * has its own table. The time column's text is tested last.
 */
#include <gtest/gtest.h>

#include "common/SizeDateText.h"
#include "projects/tasks/CBkRunControl.h"
#include "shell/MonitorStatusText.h"
#include "tests/support/LocaleAndZone.h"

namespace {

constexpr uint32_t R = CBkRunControl::kRunning;
constexpr uint32_t P = CBkRunControl::kPaused;
constexpr uint32_t F = CBkRunControl::kFailed;
// Written as a number, unlike the bits above, so it does not follow a change in CBkRunControl by
// itself.
constexpr uint32_t kFinishing = 0x800;

struct StatusCase {
    uint32_t state;
    const char* expected;
};

TEST(MonitorStatusText, ProgressTextByStateBits) {
    // Built with the same formatter and pattern as the expected texts need, so the tests fix where
    // the size stands in the sentence, not how 1536 bytes are written.
    const std::string size = common::FormatSize(1536, "%M (%B %b)");
    const std::string backup = "Backup 40% completo, 12 files, size " + size;
    const StatusCase cases[] = {
        {0, "No activo"},
        {F, "No Activo , FALLÓ"},
        {P | F, "No Activo , FALLÓ"},  // paused without running: not running
        {R | CBkRunControl::kRestoring, "Restoring 40% complete"},
        {R | P | CBkRunControl::kRestoring, "Pause, Restoring 40% complete"},
        {R | CBkRunControl::kInitialising, "Initializing 40% complete"},
        {R | P | CBkRunControl::kInitialising, "Pause, Initializing 40% complete"},
        {R | CBkRunControl::kLoadingFileList, "Loading files list 40% complete"},
        {R | P | CBkRunControl::kLoadingFileList, "Pause, Loading files list 40% complete"},
        {R | kFinishing, "Terminando 40% completo"},
        {R | P | kFinishing, "Pausa, Terminando 40% completo"},
        // The first matching stage wins: restoring before initialising before finishing.
        {R | CBkRunControl::kRestoring | CBkRunControl::kInitialising, "Restoring 40% complete"},
        {R | CBkRunControl::kInitialising | kFinishing, "Initializing 40% complete"},
        // A failed bit left from the last run does not change a running project's text.
        {R | F | CBkRunControl::kLoadingFileList, "Loading files list 40% complete"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(shell::ProgressStatusText(c.state, 40, 12, 1536), c.expected);
    }
    // While files are selected or checked, the text gives the count and size but no percentage.
    // These expectations contain the computed size, so they stand outside the table of literals.
    EXPECT_EQ(shell::ProgressStatusText(R | CBkRunControl::kSelectingFiles, 40, 12, 1536),
              "Selecting 12 files, size " + size);
    EXPECT_EQ(shell::ProgressStatusText(R | P | CBkRunControl::kCheckingFiles, 40, 12, 1536),
              "Pause, Checking 12 files, size " + size);
    // Running with no stage bit set means a plain backup, the one text here with percentage, count
    // and size together.
    EXPECT_EQ(shell::ProgressStatusText(R, 40, 12, 1536), backup);
    EXPECT_EQ(shell::ProgressStatusText(R | P, 40, 12, 1536), "Pause, " + backup);
    // Counts beyond 32 bits are written whole.
    EXPECT_EQ(shell::ProgressStatusText(R | CBkRunControl::kSelectingFiles, 0, 5000000000LL, 0),
              "Selecting 5000000000 files, size " + common::FormatSize(0, "%M (%B %b)"));
}

TEST(MonitorStatusText, ShortTextOfFullRebuild) {
    const StatusCase cases[] = {
        {0, "No activo"},
        {F, "No activo , FALLÓ"},  // small a, unlike the progress update
        {R, "Backup 7% completo"},
        {R | P, "Pause, Backup 7% completo"},
        {R | CBkRunControl::kRestoring, "Restoring 7% complete"},
        {R | P | CBkRunControl::kRestoring, "Pause, Restoring 7% complete"},
        // The stage bits play no part here.
        {R | CBkRunControl::kSelectingFiles | kFinishing, "Backup 7% completo"},
    };
    // Only running, paused, failed and restoring change the short text in these rows: a state with
    // the selecting and finishing bits still reads as a plain backup at 7%.
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(shell::ShortStatusText(c.state, 7), c.expected);
    }
}

class MonitorTimeText : public testsupport::MadridTimeTest {};

TEST_F(MonitorTimeText, EmptyTimeIsBlankOtherTimesHaveDateAndMinutes) {
    EXPECT_EQ(shell::MonitorTimeText(platform::Time::Empty()), "");
    // The 59 seconds occur in no other part of this time, so finding "59" would mean that seconds
    // are shown, and "14:05" also proves that the minute is not rounded up. The date's own format
    // is left open; only a blank is required.
    const std::string text = shell::MonitorTimeText(platform::Time::FromLocal(2026, 3, 9, 14, 5, 59));
    EXPECT_NE(text.find("14:05"), std::string::npos) << text;
    EXPECT_EQ(text.find("59"), std::string::npos) << text;  // no seconds
    EXPECT_NE(text.find(' '), std::string::npos) << text;
}

}  // namespace
