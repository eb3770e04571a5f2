/*
 * Checks the helpers that read meaning out of archive paths: time, project name, location folder
 * and set folder date. Most tests are tables of a path and its expected result, with malformed
 * paths giving an empty or zero value. The unique id test depends on the clock, so it compares
 * against a time taken beforehand instead of a fixed number.
 */
#include <gtest/gtest.h>

#include "projects/archives/ArchiveNames.h"
#include "tests/support/LocaleAndZone.h"

namespace {

struct TimeCase {
    const char* text;
    int year, month, day, hour, minute, second;  // year 0: Time(0), an invalid date
};

class ArchiveTimeTest : public testsupport::MadridTimeTest {};

TEST_F(ArchiveTimeTest, ParseArchiveTimeReadsMonthFirstNames) {
    const TimeCase cases[] = {
        {"07-01-2009_14#05#59", 2009, 7, 1, 14, 5, 59},   // 1 July, not 7 January
        {"12-31-1999_23#59#59", 1999, 12, 31, 23, 59, 59},
        {"13-01-2009_10#00#00", 0, 0, 0, 0, 0, 0},         // month 13
        {"01-32-2009_10#00#00", 0, 0, 0, 0, 0, 0},         // day 32
    };
    for (const TimeCase& c : cases) {
        const platform::Time time = projects::ParseArchiveTime(c.text);
        // FromLocal has no use for the all-zero fields, so invalid dates are compared with Time(0)
        // directly.
        if (c.year == 0)
            EXPECT_EQ(time, platform::Time(0)) << c.text;
        else
            EXPECT_EQ(time, platform::Time::FromLocal(c.year, c.month, c.day, c.hour, c.minute, c.second)) << c.text;
    }
}

TEST_F(ArchiveTimeTest, ParseArchiveTimeNeverReadsPastShortOrOddTexts) {
    // Names that do not follow the pattern still give some time (or 0), never a crash.
    for (const char* text : {"", "0", "07", "07-0", "Docs.zip", "xxxxxxxxxxxxxxxxxxx"})
        (void)projects::ParseArchiveTime(text);
}

// The 25 characters are "_m" (2), "07-01-2009_14#05#59" (19) and ".zip" (4).
TEST(ArchiveDisplayName, IsTheNameWithoutItsLast25Characters) {
    const std::pair<const char*, const char*> cases[] = {
        {"/bk/Docs/Docs_m07-01-2009_14#05#59.zip", "Docs"},
        {"/bk/My Docs/My Docs_f07-01-2009_14#05#59.zip", "My Docs"},
        {"Mail_m01-02-2010_10#00#00.zip", "Mail"},
        {"/bk/x/_m07-01-2009_14#05#59.zip", ""},   // 25 characters: no project
        {"/bk/x/a_m07-01-2009_14#05#59.zip", "a"},
        {"/bk/x/short.zip", ""},
        {"/bk/x/", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(projects::ArchiveDisplayName(path), name) << path;
}

TEST(GetUniqueTime, StartsNowAndSkipsEveryTakenId) {
    const auto now = static_cast<int32_t>(platform::Time::Now().Seconds());
    EXPECT_GE(projects::GetUniqueTime({}), now);
    // A run of taken ids from now on (and a little beyond, should the clock tick meanwhile).
    std::vector<CBkFolderLocation> taken;
    // Takes the ids now to now + 9, so the first free one is now + 10.
    for (int32_t i = 0; i < 10; ++i)
        taken.push_back({now + i, "/l" + std::to_string(i) + "/", false});
    const int32_t id = projects::GetUniqueTime(taken);
    EXPECT_GE(id, now + 10);
    for (const CBkFolderLocation& location : taken)
        EXPECT_NE(id, location.Id);
}

TEST(SetFolders, ProjectLocationAndDateOfDescriptionPaths) {
    EXPECT_EQ(projects::DiskSetProjectName("/bk/Docs/1000/DiskSet.dat"), "Docs");
    // The number says how many trailing path components to drop: 3 removes DiskSet.dat, 1000 and
    // Docs, leaving "/bk/". A path with too few components gives an empty text.
    EXPECT_EQ(projects::LocationFolder("/bk/Docs/1000/DiskSet.dat", 3), "/bk/");
    EXPECT_EQ(projects::LocationFolder("/m/a;b/DISKS/1000/SHDiskSet.dat", 3), "/m/a;b/");
    EXPECT_EQ(projects::LocationFolder("/bk/Docs/Docs_m07-01-2009_14#05#59.zip", 2), "/bk/");
    EXPECT_EQ(projects::LocationFolder("1000/DiskSet.dat", 3), "");
    // The set folder's name is read as a time in seconds; a name that is not a number gives 0.
    EXPECT_EQ(projects::SetFolderTime("/bk/Docs/1000/DiskSet.dat"), platform::Time(1000));
    EXPECT_EQ(projects::SetFolderTime("/bk/Docs/set/DiskSet.dat"), platform::Time(0));
}

}  // namespace
