/*
 * Puts one shared archive index under load from six threads and then checks that nothing was lost
 * or doubled. Four writers each add their own 25 archives and save after each one, while two more
 * threads read snapshots and rescan until the done flag is set. Once all have been joined, the
 * entries in memory and the text of BkFiles.lst must both account for all 100 archives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/core/FileUtil.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/support/TempDir.h"

namespace {

// Backup runs add archives and save while a window reads snapshots and a browser rescans.
TEST(ArchiveIndexThreads, RunsAddAndSaveWhileOthersReadAndScan) {
    testsupport::TempDir dir;
    CZkBkConfig config(dir / "QuentoBackup.ini");
    config.BackupFolder = dir / "bk/";
    CBkArchiveIndex index(&config);
    index.Load();

    constexpr int kRuns = 4;
    constexpr int kArchivesPerRun = 25;
    std::vector<std::string> paths;
    for (int run = 0; run < kRuns; ++run) {
        for (int i = 0; i < kArchivesPerRun; ++i) {
            char name[64];
            // For run 2 and i 24 this gives bk/P2/P2_m01-25-2010_10#00#24.zip. The day would wrap
            // after 28 files, but the last field holds i itself and keeps names distinct.
            std::snprintf(name, sizeof name, "bk/P%d/P%d_m01-%02d-2010_10#00#%02d.zip", run, run, i % 28 + 1, i);
            paths.push_back(dir.WriteFile(name, "zip"));
        }
    }

    // Threads count failures here and the main thread checks the total after the joins.
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> runs;
    for (int run = 0; run < kRuns; ++run) {
        // The run number is captured by value because the loop changes it while threads start. The
        // paths vector is shared without a lock, which works because it is complete before any
        // thread begins and is only read afterwards.
        runs.emplace_back([&, run] {
            for (int i = 0; i < kArchivesPerRun; ++i) {
                const std::string& path = paths[run * kArchivesPerRun + i];
                // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                if (!index.AddArchive("P" + std::to_string(run), path) || !index.Save())
                    ++failures;
#pragma GCC diagnostic pop
            }
        });
    }
    std::thread window([&] {
        while (!done) {
            for (const auto& group : index.GetGroups()) {
                int64_t total = 0;
                for (const auto& entry : group->GetArchives())
                    total += entry->GetSize() + static_cast<int64_t>(entry->GetName().size());
                (void)total;
                (void)group->HasUnsaved();
            }
            for (const auto& entry : index.GetUnsavedArchives())
                (void)entry->GetPath();
            std::vector<CBkFolderLocation> locations;
            index.GetLocations(locations);
        }
    });
    std::thread browser([&] {
        while (!done) {
            index.Refresh(0, true);
            // The result may be empty, for instance before the first P0 archive is known, so it is
            // tested before use.
            if (const auto group = index.GetProject("P0", false)) {
                group->Scan(0);
                if (const auto archives = group->GetArchives(); !archives.empty())
                    (void)archives.front()->IsSaved();
            }
        }
    });
    // The writers must be joined before done is set, so that reading and scanning overlap all of
    // their work. Joining a reader before setting done would wait forever.
    for (std::thread& run : runs)
        run.join();
    done = true;
    window.join();
    browser.join();

    EXPECT_EQ(failures, 0);
    // A scan may find a run's archive before the run adds it: still one entry, and unsaved.
    EXPECT_EQ(index.GetUnsavedArchives().size(), paths.size());
    for (int run = 0; run < kRuns; ++run) {
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        EXPECT_EQ(index.GetProject("P" + std::to_string(run), false)->GetArchives().size(), size_t{kArchivesPerRun});
#pragma GCC diagnostic pop
    }
    // Each writer saves after its own add, so whichever save comes last must contain everything.
    // An older state written over a newer one would show up as a wrong count or a missing path.
    const platform::Result<std::string> read = platform::ReadWholeFile(dir / "bk/BkFiles.lst");
    ASSERT_TRUE(read) << read.GetError().Text();
    const std::string& written = *read;
    EXPECT_NE(written.find("Count=" + std::to_string(paths.size()) + "\r\n"), std::string::npos);
    for (const std::string& path : paths)
        EXPECT_NE(written.find(path), std::string::npos) << path;
}

}  // namespace
