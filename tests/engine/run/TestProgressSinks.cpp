/*
 * Drives the progress sinks by hand, then through a real archive, and reads back what reached the
 * run control. A stage start brings a size and the steps after it a progress, which the sink turns
 * into a position inside the stretch given to SetRange. With an archive the path is longer:
 * archive, callback, byte sink, control. The stop request travels the other way, from the
 * control's event through the sink to the archive layer. A sink is attached and given its range
 * before the first notification, since the position depends on both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/worker/CZkBkProgressSink.h"
#include "engine/run/CZkBkZipProgressCallback.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"
#include "tests/support/TempDir.h"

namespace {

// No run is started here: the control serves only as the place where sinks publish and where the
// stop event lives.
class ProgressSinkTest : public ::testing::Test {
protected:
    ProgressSinkTest()
        : m_control(std::make_shared<CBkRunControl>(std::make_unique<CBkProject>(m_dir / "Projects/Docs"), nullptr)) {}

    struct Published {
        int percent = -1;
        int64_t files = -1;
        int64_t bytes = -1;
    };
    Published Read() const {
        Published p;
        m_control->GetState(&p.percent, &p.files, &p.bytes);
        return p;
    }
    // A marker no sink would publish, so that "nothing published" shows.
    void Mark() { m_control->SetState(0, 0, -99, -99, -99); }

    // Declared before m_control, whose project path is built from it; it also outlasts the control
    // on destruction.
    testsupport::TempDir m_dir;
    std::shared_ptr<CBkRunControl> m_control;
};

TEST_F(ProgressSinkTest, StageSinkStepsThroughItsStretch) {
    struct Case {
        int begin, end, count, step, expected;
    } cases[] = {
        {0, 10, 40000, 20000, 5},   // half of 0..10
        {10, 20, 7, 3, 14},         // 14.28 truncated
        {0, 95, 3, 4, 126},         // beyond the stage size: past end, not clamped
        {50, 0, 4, 1, 37},          // a falling stretch truncates toward zero (37.5)
    };
    for (const Case& c : cases) {
        CZkBkProgressSink sink;
        sink.SetRunControl(m_control.get());
        sink.SetRange(c.begin, c.end, "Load file list");
        sink.Notify(CZkProgressSink::kStageStart, "/home/ana/LastFilesList.lst", c.count);
        sink.Notify(CZkProgressSink::kStep, "", c.step);
        EXPECT_EQ(Read().percent, c.expected) << c.begin << ".." << c.end << " " << c.step << "/" << c.count;
        sink.Notify(CZkProgressSink::kStageEnd, "", 0);
        EXPECT_EQ(Read().percent, c.end);
        sink.Notify(CZkProgressSink::kRestart, "", 1000);
        EXPECT_EQ(Read().percent, c.begin);
    }
}

TEST_F(ProgressSinkTest, StageSinkPublishesEachPositionItsStepsReachOnce) {
    // A catalogue of 40,000 files steps 40,000 times across a stretch of 10: eleven positions.
    struct Recorder : engine::ProgressPlace {
        // StepReached hears of every step, Position only of those that change the published value.
        // The recorder keeps the whole sequence, where the run control would show just the latest
        // state.
        void StepReached(int, int) override { ++steps; }
        void Position(int position) override { positions.push_back(position); }
        bool StopRequested() override { return false; }
        int steps = 0;
        std::vector<int> positions;
    } place;
    CZkBkProgressSink sink;
    sink.SetPlace(&place);
    sink.SetRange(0, 10);
    sink.Notify(CZkProgressSink::kStageStart, "LastFilesList.lst", 40000);
    for (int step = 1; step <= 40000; ++step)
        sink.Notify(CZkProgressSink::kStep, "", step);
    EXPECT_EQ(place.steps, 40000);
    // Step 1 already gives 0, as 10 x 1 / 40000 is cut to 0. Each further position takes 4000
    // steps, and 10 comes only with the last one: step 39999 still gives 9.
    EXPECT_EQ(place.positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // A new stage, the end of one and a restart each publish again, whatever was published before.
    place.positions.clear();
    sink.Notify(CZkProgressSink::kStageEnd, "", 0);
    sink.Notify(CZkProgressSink::kStep, "", 40000);
    sink.Notify(CZkProgressSink::kRestart, "", 0);
    sink.Notify(CZkProgressSink::kStageStart, "LastFilesList.lst", 40000);
    sink.Notify(CZkProgressSink::kStep, "", 40000);
    // One 10 for the stage end, another for the step after it, 0 for the restart and 10 for the
    // last step. The stage start adds no entry of its own.
    EXPECT_EQ(place.positions, (std::vector<int>{10, 10, 0, 10}));
}

// Without a size there is nothing to divide a step by. Both ways to get there are tried: no stage
// start at all, and a start with 0 or -5. The three sinks share one control, so a percent
// published by any of them would replace the -99.
TEST_F(ProgressSinkTest, StepWithoutAStageSizePublishesNothing) {
    CZkBkProgressSink stage;
    CZkBkFileProgressSink file;
    CZkBkByteProgressSink bytes;
    stage.SetRunControl(m_control.get());
    file.SetRunControl(m_control.get());
    bytes.SetRunControl(m_control.get());
    stage.SetRange(0, 10);
    file.SetRange(0, 10);
    bytes.SetRange(0, 95);
    Mark();
    stage.Notify(CZkProgressSink::kStep, "", 3);  // no stage started
    file.Notify(CZkProgressSink::kStep, "", 3);
    bytes.Notify(CZkBkByteProgressSink::kStep, "", 3);
    stage.Notify(CZkProgressSink::kStageStart, "a", 0);
    file.Notify(CZkProgressSink::kStageStart, "a", -5);
    bytes.Notify(CZkBkByteProgressSink::kStageStart, "a", 0);
    stage.Notify(CZkProgressSink::kStep, "", 3);
    file.Notify(CZkProgressSink::kStep, "", 3);
    bytes.Notify(CZkBkByteProgressSink::kStep, "", 3);
    stage.Notify(CZkProgressSink::kPartCount, "", 3);  // the stage sink ignores the count of parts
    EXPECT_EQ(Read().percent, -99);
}

TEST_F(ProgressSinkTest, FileSinkWorksInWholeNumbers) {
    CZkBkFileProgressSink sink;
    sink.SetRunControl(m_control.get());
    sink.SetRange(10, 20, "Restoring : %s");
    sink.Notify(CZkProgressSink::kStageStart, "/a/b/c.txt", 7);
    sink.Notify(CZkProgressSink::kStep, "", 3);
    // 3 of 7 over 10..20 is 14.28, cut to 14; 7 of 7 must land on 20 exactly.
    EXPECT_EQ(Read().percent, 14);
    sink.Notify(CZkProgressSink::kStep, "", 7);
    EXPECT_EQ(Read().percent, 20);
    EXPECT_TRUE(sink.OnFile("/a/b/c.txt"));
}

TEST_F(ProgressSinkTest, ByteSinkMovesOneDeclaredStageAtATime) {
    CZkBkByteProgressSink sink;
    sink.SetRunControl(m_control.get());
    sink.SetRange(0, 95, "Compressing : %s");
    // The declared 4 parts outlive the restart that follows and set the width of a stage, 95 / 4 =
    // 23.75. The 5000 given to the restart does not enter the percent: 2000 of 5000 would give 38,
    // not the 59 expected below.
    sink.Notify(CZkBkByteProgressSink::kPartCount, "", 4);
    sink.Notify(CZkBkByteProgressSink::kRestart, "", 5000);
    Published p = Read();
    EXPECT_EQ(p.percent, 0);
    EXPECT_EQ(p.files, 0);
    EXPECT_EQ(p.bytes, 0);

    sink.Notify(CZkBkByteProgressSink::kStageStart, "docs/a.txt", 1000);
    EXPECT_EQ(sink.GetCaption(), "Compressing : a.txt");
    sink.Notify(CZkBkByteProgressSink::kStep, "", 1000);
    sink.Notify(CZkBkByteProgressSink::kStageStart, "docs/b.txt", 0);  // an empty file: no step
    sink.Notify(CZkBkByteProgressSink::kStageStart, "docs/c.txt", 2000);
    sink.Notify(CZkBkByteProgressSink::kStep, "", 1000);
    // the third stage half done: 95 x 2 / 4 + (95 / 4) x 0.5 = 59.375
    p = Read();
    EXPECT_EQ(p.percent, 59);
    // Started stages are counted: the empty b.txt and the half-done c.txt are both included.
    EXPECT_EQ(p.files, 3);
    EXPECT_EQ(p.bytes, 2000);

    // a stage beyond the declared count (the central directory) goes past end
    sink.Notify(CZkBkByteProgressSink::kStep, "", 1000);
    sink.Notify(CZkBkByteProgressSink::kStageStart, "", 100);
    sink.Notify(CZkBkByteProgressSink::kStageStart, "", 100);
    sink.Notify(CZkBkByteProgressSink::kStep, "", 100);
    // A fifth stage of four declared, complete: 95 x 4 / 4 + 23.75 = 118.75, cut to 118. The stage
    // end then brings the percent back to 95.
    EXPECT_EQ(Read().percent, 118);
    sink.Notify(CZkBkByteProgressSink::kStageEnd, "", 0);
    EXPECT_EQ(Read().percent, 95);

    sink.Notify(CZkBkByteProgressSink::kRestart, "", 10);
    p = Read();
    EXPECT_EQ(p.percent, 0);
    EXPECT_EQ(p.files, 0);
    EXPECT_EQ(p.bytes, 0);
}

TEST_F(ProgressSinkTest, SinksSeeTheStopRequestWithoutTakingIt) {
    CZkBkProgressSink stage;
    CZkBkNullProgressSink null;
    CZkBkByteProgressSink bytes;
    stage.SetRunControl(m_control.get());
    null.SetRunControl(m_control.get());
    bytes.SetRunControl(m_control.get());
    EXPECT_FALSE(stage.IsCancelled());
    EXPECT_FALSE(null.IsCancelled());
    EXPECT_FALSE(bytes.IsCancelled());
    // Set after the sinks were attached and had answered false once, so they must look at the
    // event on each call and not keep an earlier answer.
    m_control->GetStopEvent().Set();
    EXPECT_TRUE(stage.IsCancelled());
    EXPECT_TRUE(null.IsCancelled());
    EXPECT_TRUE(bytes.IsCancelled());
    EXPECT_TRUE(m_control->GetStopEvent().IsSet());  // the run's own cancel test resets it
}

// The progress callback on a real archive: each add is one stage of the byte sink, and a stop
// request stops the layer.
class ZipProgressCallbackTest : public ProgressSinkTest {
protected:
    // The callback is connected before the archive opens. The fixed seed gives the same 3 MiB of
    // noise in each run, data that compression cannot shrink.
    void SetUp() override {
        m_sink.SetRunControl(m_control.get());
        m_sink.SetRange(0, 95, "Compressing : %s");
        m_callback.SetSink(&m_sink);
        std::string noise(3 * 1024 * 1024, '\0');
        std::mt19937 random(7);
        for (char& c : noise)
            c = static_cast<char>(random());
        m_big = m_dir.WriteFile("src/big.bin", noise);
        m_small = m_dir.WriteFile("src/small.txt", "small file");
        m_archive.ArchiveSetProgressCallback(&m_callback, platform::cbAll);
        ASSERT_TRUE(m_archive.ArchiveOpen(m_dir / "out.zip", platform::ArchiveOpenMode::create));
    }

    // The archive is given the callback's address and the callback the sink's, so this order
    // matters: on destruction the archive goes first and the sink last.
    CZkBkByteProgressSink m_sink;
    CZkBkZipProgressCallback m_callback;
    platform::ArchiveObject m_archive;
    std::string m_big, m_small;
};

TEST_F(ZipProgressCallbackTest, EachAddIsAStageOfTheByteSink) {
    m_sink.Notify(CZkBkByteProgressSink::kPartCount, "", 2);
    m_sink.Notify(CZkBkByteProgressSink::kRestart, "", 0);
    ASSERT_TRUE(m_archive.ArchiveAddFile(m_small, "src/small.txt", 0));
    ASSERT_TRUE(m_archive.ArchiveAddFile(m_big, "src/big.bin", 0));
    const Published p = Read();
    EXPECT_EQ(p.files, 2);
    EXPECT_EQ(p.bytes, 10 + 3 * 1024 * 1024);
    EXPECT_EQ(p.percent, 95);
    EXPECT_EQ(m_sink.GetCaption(), "Compressing : big.bin");
    m_archive.ArchiveClose();
}

// Noise does not compress: the layer writes the entry a second time, stored. That is still one file,
// and its bytes count once.
TEST_F(ZipProgressCallbackTest, AnEntryWrittenAgainStoredIsOneStage) {
    m_sink.Notify(CZkBkByteProgressSink::kPartCount, "", 2);
    m_sink.Notify(CZkBkByteProgressSink::kRestart, "", 0);
    ASSERT_TRUE(m_archive.ArchiveAddFile(m_big, "src/big.bin", -1, 7));
    platform::ArchiveEntryInfo info;
    ASSERT_TRUE(m_archive.ArchiveGetEntryInfo(info, 0));
    // Equal sizes show that the entry ended up stored. Had it stayed compressed, the counts below
    // would prove nothing about a second writing.
    ASSERT_EQ(info.m_uComprSize, info.m_uUncomprSize) << "the layer did not store it again";
    Published p = Read();
    EXPECT_EQ(p.files, 1);
    EXPECT_EQ(p.bytes, 3 * 1024 * 1024);
    // One finished stage of two is 95 / 2 = 47.5, cut to 47. If the second writing counted as a
    // stage, this would be 95.
    EXPECT_EQ(p.percent, 47) << "one of the two declared stages";
    ASSERT_TRUE(m_archive.ArchiveAddFile(m_small, "src/small.txt", -1, 7));
    p = Read();
    EXPECT_EQ(p.files, 2);
    EXPECT_EQ(p.bytes, 10 + 3 * 1024 * 1024);
    m_archive.ArchiveClose();
}

TEST_F(ZipProgressCallbackTest, AStopRequestStopsTheLayer) {
    m_sink.Notify(CZkBkByteProgressSink::kPartCount, "", 1);
    // Set before the add starts, so the test needs no second thread and no timing.
    m_control->GetStopEvent().Set();
    try {
        m_archive.ArchiveAddFile(m_big, "src/big.bin", 0, 7, 4096);
        FAIL() << "the add went on after the stop request";
    } catch (const platform::CZipException& e) {
        EXPECT_TRUE(e.m_iCause == platform::CZipException::abortedAction ||
                    e.m_iCause == platform::CZipException::abortedSafely)
            << e.m_iCause;
    }
    // The add was broken off by an exception, so the archive is closed in the mode for that case,
    // not with the plain close of the other tests.
    m_archive.ArchiveClose(platform::ArchiveCloseMode::afterException);
}

TEST_F(ZipProgressCallbackTest, StepSizeFollowsTheOperation) {
    struct Case {
        uint32_t kind;
        int step;
    } cases[] = {{platform::cbSave, 1024}, {platform::cbAdd, 64}, {platform::cbExtract, 64}};
    for (const Case& c : cases) {
        // The kind is written straight into the callback, as no archive operation runs here to set
        // it.
        m_callback.m_iType = c.kind;
        EXPECT_EQ(m_callback.ZipProgressStep(), c.step) << c.kind;
    }
    m_archive.ArchiveClose();
}

}  // namespace
