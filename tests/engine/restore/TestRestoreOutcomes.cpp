// What a restore tells and asks on archives made by hand: files already on disk replaced or asked
// about as the options say, damaged encrypted files named one by one, the overall bar moved by
// bytes, the log's account of the restore, and root folders placed below a destination.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/engine/restore/CraftedArchives.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CraftArchive;
using testsupport::kArchiveStamp;
using testsupport::Mentions;
using testsupport::ReadAll;
using testsupport::RestoreHome;

constexpr const char* kCraftPassword = "crafted pass";

// A file already on disk is replaced without a question unless the person asked to be asked;
// then "No" keeps it.
TEST(RestoreOutcomes, AFileOnDiskIsAskedAboutOnlyWhenTheOptionSaysSo) {
    for (const bool ask : {false, true}) {
        RestoreHome m;
        const std::string root = m.home.dir / "into/";
        const std::string archive = m.home.dir / (std::string("Crafted") + kArchiveStamp);
        CraftArchive(m, archive, {{root, {{"", "a.txt", "from the archive"}, {"", "b.txt", "new b"}}}});
        fs::create_directories(root);
        std::ofstream(root + "a.txt") << "the user's a";
        m.user->overwrite = {platform::ui::OverwriteChoice::No, false};
        const RestoreHome::Outcome outcome =
            m.Restore(archive, "", [&](engine::RestoreRequest& request) { request.options.bAskOnHddSave = ask; });
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
        EXPECT_EQ(Mentions(outcome.asked, "overwrite " + root + "a.txt"), ask) << ::testing::PrintToString(outcome.asked);
        EXPECT_EQ(ReadAll(root + "a.txt"), ask ? "the user's a" : "from the archive") << ask;
        EXPECT_EQ(ReadAll(root + "b.txt"), "new b");
        EXPECT_EQ(outcome.counts.restored, ask ? 1 : 2);
        EXPECT_EQ(outcome.counts.unchanged, ask ? 1 : 0);
    }
}

// A damaged entry of an archive encrypted with the traditional cipher is that file's failure,
// named with its reason, whether it comes first or after others: the password is not asked again
// and the other files come back.
TEST(RestoreOutcomes, ADamagedEncryptedFileFailsAloneNotAsAWrongPassword) {
    RestoreHome m;
    const std::string root = m.home.dir / "into/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kArchiveStamp);
    const std::string damagedA(6000, 'a');
    const std::string damagedD(6000, 'd');
    CraftArchive(m, archive,
                 {{root, {{"", "a.txt", damagedA}, {"", "b.txt", "good b"}, {"", "c.txt", "good c"}, {"", "d.txt", damagedD}}}},
                 kCraftPassword);
    testsupport::DamageEntry(archive, "1/a.txt", damagedA.size());
    testsupport::DamageEntry(archive, "1/d.txt", damagedD.size());
    m.user->passwords.push_back({platform::ui::PasswordChoice::Ok, kCraftPassword});
    const RestoreHome::Outcome outcome = m.Restore(archive);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_FALSE(Mentions(outcome.asked, "password again")) << ::testing::PrintToString(outcome.asked);
    EXPECT_EQ(ReadAll(root + "b.txt"), "good b");
    EXPECT_EQ(ReadAll(root + "c.txt"), "good c");
    EXPECT_FALSE(fs::exists(root + "a.txt"));
    EXPECT_FALSE(fs::exists(root + "d.txt"));
    EXPECT_TRUE(Mentions(outcome.failed, root + "a.txt: damaged")) << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(Mentions(outcome.failed, root + "d.txt: damaged")) << ::testing::PrintToString(outcome.failed);
    EXPECT_EQ(outcome.counts.restored, 2);
    EXPECT_EQ(outcome.counts.failed, 2);
}

// The overall bar moves while a large file is written, not only from one file to the next, and
// never back.
TEST(RestoreOutcomes, TheOverallBarMovesByBytesWithinALargeFile) {
    RestoreHome m;
    const std::string root = m.home.dir / "into/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kArchiveStamp);
    CraftArchive(m, archive, {{root, {{"", "small.txt", "small"}, {"", "big.bin", std::string(4 << 20, 'b')}, {"", "z.txt", "z"}}}});
    testsupport::RecordingView view;
    const RestoreHome::Outcome outcome = m.Restore(archive, "", {}, &view);
    ASSERT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    std::set<int> duringBig;
    int last = 0;
    bool backwards = false;
    for (const auto& [status, position] : view.overall) {
        if (status.find("big.bin'") != std::string::npos)
            duringBig.insert(position);
        backwards = backwards || position < last;
        last = position;
    }
    EXPECT_GE(duringBig.size(), 10u) << ::testing::PrintToString(view.overall);
    EXPECT_FALSE(backwards) << ::testing::PrintToString(view.overall);
    EXPECT_EQ(last, 1000);
}

// backup.log tells the restore's start, each file not brought back with its reason, and its end
// with the counts.
TEST(RestoreOutcomes, TheLogTellsTheStartEachFailureAndTheEnd) {
    RestoreHome m;
    const std::string root = m.home.dir / "into/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kArchiveStamp);
    CraftArchive(m, archive, {{root, {{"", "a.txt", "a"}, {"", "gone.txt", "not stored", false}, {"", "b.txt", "b"}}}});
    const RestoreHome::Outcome outcome = m.Restore(archive);
    ASSERT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    const std::string log = m.home.Log();
    EXPECT_NE(log.find("#N#PRJ#Crafted#Restauración de [" + archive + "] iniciada"), std::string::npos) << log;
    EXPECT_NE(log.find("#E#PRJ#Crafted#No restaurado [" + root + "gone.txt]: no está en el archivo"), std::string::npos) << log;
    EXPECT_NE(log.find("#W#PRJ#Crafted#Restauración terminada con errores: 2 archivos restaurados, 0 dejados como estaban, 1 sin restaurar"),
              std::string::npos)
        << log;
}

// A destination takes the roots below it, and a catalogue root given as a relative path is
// refused (its files named), as the restore without windows asks for it.
TEST(RestoreOutcomes, ADestinationRefusesARelativeRoot) {
    RestoreHome m;
    const std::string absolute = m.home.dir / "abs/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kArchiveStamp);
    CraftArchive(m, archive, {{absolute, {{"", "a.txt", "a"}}}, {"relative/", {{"", "r.txt", "r"}}}});
    const std::string into = m.home.dir / "out";
    const RestoreHome::Outcome outcome =
        m.Restore(archive, "", [&](engine::RestoreRequest& request) { request.destination = into; });
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_EQ(ReadAll(into + absolute + "a.txt"), "a");
    EXPECT_TRUE(Mentions(outcome.failed, "relative/r.txt")) << ::testing::PrintToString(outcome.failed);
    EXPECT_FALSE(fs::exists(into + "relative"));
    EXPECT_FALSE(fs::exists(m.home.dir / "relative"));
    EXPECT_EQ(outcome.counts.restored, 1);
}

}  // namespace
