// A restore into a disk that fills up: the person is asked once whether to try again or stop,
// not once per file; "Reintentar" after making room brings every file back, "Cancelar" ends the
// restore with its reason, and nothing half-written is left. Needs root (a loop-mounted disk).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/restore/CraftedArchives.h"
#include "tests/support/LoopMount.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::Answer;
using testsupport::CraftArchive;
using testsupport::kArchiveStamp;
using testsupport::RestoreHome;

int CountMentions(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Files of 600 KB each, more of them than the small disk holds beside a ballast file.
testsupport::CraftedRoots Files(const std::string& root, int count) {
    std::vector<testsupport::CraftedFile> files;
    for (int i = 0; i < count; ++i)
        files.push_back({"", std::string("f") + std::to_string(i) + ".bin", std::string(600 * 1024, static_cast<char>('a' + i))});
    return {{root, files}};
}

TEST(RestoreDiskFull, AFullDiskIsAskedAboutOnceAndRetryGoesOn) {
    for (const bool retry : {false, true}) {
        RestoreHome m;
        testsupport::LoopMount disk(m.home.dir, m.home.dir / "disk", "QB_FULL");
        if (!disk.Skip().empty())
            GTEST_SKIP() << disk.Skip();
        const std::string root = disk.MountPoint() + "/into/";
        const std::string ballast = disk.MountPoint() + "/ballast";
        std::ofstream(ballast, std::ios::binary) << std::string(4 << 20, 'z');
        const std::string archive = m.home.dir / (std::string("Crafted") + kArchiveStamp);
        // and a root after it, on another disk, that a stop leaves unreached
        testsupport::CraftedRoots roots = Files(root, 6);
        const std::string after = m.home.dir / "after/";
        roots.push_back({after, {{"", "later.txt", "after the full disk"}}});
        CraftArchive(m, archive, roots);
        if (retry) {
            m.user->onQuestion = [&](const std::string& text) {
                if (text.find("No hay espacio suficiente") != std::string::npos)
                    fs::remove(ballast);
            };
            m.user->Reply("No hay espacio suficiente", Answer::Retry);
        }
        const RestoreHome::Outcome outcome = m.Restore(archive);
        m.user->onQuestion = nullptr;
        EXPECT_EQ(CountMentions(outcome.asked, "Libere espacio y pulse Reintentar"), 1) << ::testing::PrintToString(outcome.asked);
        EXPECT_EQ(CountMentions(outcome.asked, "No se puede extraer"), 0) << ::testing::PrintToString(outcome.asked);
        EXPECT_EQ(testsupport::TemporaryFiles(disk.MountPoint()), std::vector<std::string>());
        if (retry) {
            EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
            EXPECT_EQ(outcome.counts.restored, 7);
            for (int i = 0; i < 6; ++i)
                EXPECT_TRUE(testsupport::ReadAll(root + "f" + std::to_string(i) + ".bin") ==
                            std::string(600 * 1024, static_cast<char>('a' + i)))
                    << i;
        } else {
            EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultFailed);
            EXPECT_NE(outcome.failure.find("no hay espacio suficiente"), std::string::npos) << outcome.failure;
            // the reason in Spanish too, the system's words and the archive layer's
            EXPECT_TRUE(outcome.failure.find("Error de archivo. (") != std::string::npos &&
                        (outcome.failure.find("no queda espacio en el disco") != std::string::npos ||
                         outcome.failure.find("no hay espacio libre para ") != std::string::npos))
                << outcome.failure;
            EXPECT_LT(outcome.counts.restored, 6);
            // every file not brought back is counted and named: the one the disk refused and
            // those the restore never reached
            EXPECT_EQ(outcome.counts.restored + outcome.counts.failed, 7);
            EXPECT_EQ(static_cast<int64_t>(outcome.failed.size()), outcome.counts.failed);
            for (int i = static_cast<int>(outcome.counts.restored); i < 6; ++i)
                EXPECT_EQ(CountMentions(outcome.failed, root + "f" + std::to_string(i) + ".bin: la restauración se detuvo por falta de espacio"), 1)
                    << i << ::testing::PrintToString(outcome.failed);
            EXPECT_EQ(CountMentions(outcome.failed, after + "later.txt: la restauración se detuvo por falta de espacio"), 1)
                << ::testing::PrintToString(outcome.failed);
        }
    }
}

}  // namespace
