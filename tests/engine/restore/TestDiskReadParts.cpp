// The restore's small parts: the volume asked for by number, the bars moved by files larger than
// 4 GiB, where the root folders go, and the description of the drive it reads from.

#include <gtest/gtest.h>

#include "engine/restore/CZkBkDiskReadCallbacks.h"
#include "engine/restore/CZkBkDiskReadSinks.h"
#include "engine/restore/CZkBkDiskReadThread.h"
#include "engine/restore/DriveInfo.h"
#include "engine/restore/RestoreRoots.h"

namespace {

class Positions : public CZkBkDiskReadView {
public:
    void SetStatus(const std::string& text) override { status = text; }
    void SetOverall(int perMille) override { overall = perMille; }
    void SetStep(uint64_t position, uint64_t range) override {
        step = position;
        stepRange = range;
    }
    std::string status;
    int overall = -1;
    uint64_t step = 0;
    uint64_t stepRange = 0;
};

TEST(DiskReadSpanCallback, TheLastVolumeIsTheArchiveItselfTheOthersItsSplitVolumes) {
    platform::FinalThread<CZkBkDiskReadThread> worker(nullptr, nullptr, engine::RestoreRequest{});
    CZkBkDiskReadSpanCallback callback(worker);
    callback.SetArchive("/media/disk/Docs_m12-13-2026_10#00#00.zip", 4);
    EXPECT_EQ(callback.VolumePath(3), "/media/disk/Docs_m12-13-2026_10#00#00.z03");
    EXPECT_EQ(callback.VolumePath(5), "/media/disk/Docs_m12-13-2026_10#00#00.zip");
    EXPECT_EQ(callback.VolumePath(100), "/media/disk/Docs_m12-13-2026_10#00#00.z100");
}

// A file of 6 GiB halfway through puts the bar halfway through its stretch, where 32-bit sizes
// would have wrapped.
TEST(DiskReadTotalSink, SizesBeyond4GiBMoveTheBars) {
    Positions view;
    platform::FinalThread<CZkBkDiskReadThread> worker(nullptr, nullptr, engine::RestoreRequest{}, &view);
    CZkBkDiskReadTotalSink sink(worker);
    sink.SetRange(500, 1000);
    sink.SetParts(1);
    const uint64_t size = 6ULL << 30;
    sink.Begin("big.bin", size);
    EXPECT_EQ(view.stepRange, size);
    sink.Step(size / 2);
    EXPECT_EQ(view.step, size / 2);
    EXPECT_EQ(view.overall, 750);
    sink.Step(size / 2);
    EXPECT_EQ(view.overall, 1000);
    sink.End();
    EXPECT_EQ(view.overall, 1000);
}

// The catalogue's load goes through the backup run's stage sink shown in the restore's view: the
// stage's caption as the status, its steps on the item bar, its stretch on the overall bar, and
// the worker's stop as the sink's.
TEST(DiskReadViewPlace, TheRunsStageSinkShowsInTheView) {
    Positions view;
    platform::FinalThread<CZkBkDiskReadThread> worker(nullptr, nullptr, engine::RestoreRequest{}, &view);
    CZkBkDiskReadViewPlace place(worker);
    CZkBkFileProgressSink sink;
    sink.SetPlace(&place);
    sink.SetRange(500, 1000, "Load %s");
    sink.Notify(CZkProgressSink::kStageStart, "/home/ana/Projects/Docs/LastFilesList.lst", 4);
    EXPECT_EQ(view.status, "Load LastFilesList.lst");
    EXPECT_EQ(view.stepRange, 4u);
    sink.Notify(CZkProgressSink::kStep, "", 1);
    EXPECT_EQ(view.step, 1u);
    EXPECT_EQ(view.overall, 625);
    sink.Notify(CZkProgressSink::kStageEnd, "", 0);
    EXPECT_EQ(view.overall, 1000);
    sink.Notify(CZkProgressSink::kRestart, "", 0);
    EXPECT_EQ(view.overall, 500);
    EXPECT_FALSE(sink.IsCancelled());
    worker.RequestCancel();
    EXPECT_TRUE(sink.IsCancelled());
}

TEST(DiskReadTotalSink, AnEmptyFileEndsItsStretchAtItsEnd) {
    Positions view;
    platform::FinalThread<CZkBkDiskReadThread> worker(nullptr, nullptr, engine::RestoreRequest{}, &view);
    CZkBkDiskReadTotalSink sink(worker);
    sink.SetRange(500, 600);
    sink.Restart();
    EXPECT_EQ(view.overall, 500);
    sink.Begin("empty.txt", 0);
    sink.Step(0);
    EXPECT_EQ(view.overall, 500);
    sink.End();
    EXPECT_EQ(view.overall, 600);
}

// A destination takes one root as it is and several each below it by its own path; a root that
// is no plain absolute folder stays where it was, for the restore to refuse.
TEST(RestoreRoots, TheDestinationTakesPlainAbsoluteRootsOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> roots;
        std::vector<std::string> placed;
    };
    const Case cases[] = {
        {"OneRoot", {"/home/ana/Docs/"}, {"/dest/"}},
        {"SeveralRoots", {"/home/ana/Docs/", "/srv/data"}, {"/dest/home/ana/Docs/", "/dest/srv/data/"}},
        {"RelativeAlone", {"relative/"}, {"relative/"}},
        {"RelativeAmongOthers", {"/home/ana/", "relative/"}, {"/dest/home/ana/", "relative/"}},
        {"DotDot", {"/home/../etc/", "/a/"}, {"/home/../etc/", "/dest/a/"}},
    };
    for (const Case& c : cases) {
        std::vector<platform::ui::FolderRow> rows;
        for (const std::string& root : c.roots)
            rows.push_back({"Folder", root});
        engine::MoveRootsBelow("/dest", rows);
        std::vector<std::string> placed;
        for (const auto& row : rows)
            placed.push_back(row.path);
        EXPECT_EQ(placed, c.placed) << c.name;
    }
    std::vector<platform::ui::FolderRow> untouched{{"Folder", "/home/ana/"}};
    engine::MoveRootsBelow("", untouched);
    EXPECT_EQ(untouched.front().path, "/home/ana/");
}

// The drive of the system's root answers with its type and size; a path where nothing is mounted
// changes nothing.
TEST(DriveInfo, AMountedDriveGivesItsTypeAndSizeAnAbsentOneNothing) {
    CDiskDrive root;
    root.Drive = "/";
    ASSERT_TRUE(engine::GetDriveInfo(root));
    EXPECT_GT(root.Size, 0);
    EXPECT_EQ(root.DirectWrite, 1);
    EXPECT_NE(root.DriveType, platform::DriveType::NoRootDir);
    CDiskDrive absent;
    absent.Drive = "/no/such/mount/point";
    absent.Size = 7;
    EXPECT_FALSE(engine::GetDriveInfo(absent));
    EXPECT_EQ(absent.Size, 7);
}

}  // namespace
