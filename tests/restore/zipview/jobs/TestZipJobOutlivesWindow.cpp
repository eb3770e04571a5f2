// A job of the ZIP viewer whose archive stops answering (a share gone silent): its read blocks past
// the window's stop bound while the window closes and the program ends. The job is left to end on
// its own, and once the read answers it ends on what it owns, the window and the application gone.
// A gtest program of its own, so that it runs in the ThreadSanitizer build too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "restore/zipview/ZipProgressDialog.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/restore/zipview/jobs/ZipJobWindowTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

using ziptest::AcceptExtractDialog;
using ziptest::HeldOpen;
using ziptest::SilentArchive;

struct JobCase {
    const char* name;
    bool openFirst;  // the archive opened before the read goes silent
    std::function<void(CZkBkZipViewer&, const std::string& archive)> start;
};

const JobCase kJobCases[] = {
    {"Open", false, [](CZkBkZipViewer& viewer, const std::string& archive) { viewer.OpenZip(archive); }},
    {"Test", true, [](CZkBkZipViewer& viewer, const std::string&) { viewer.OnTest(); }},
    {"View", true, [](CZkBkZipViewer& viewer, const std::string&) { viewer.OnView(); }},
    {"Extract", true,
     [](CZkBkZipViewer& viewer, const std::string&) {
         AcceptExtractDialog();
         viewer.OnExtract();
     }},
};

class ZipJobOutlivesWindow : public testing::TestWithParam<JobCase> {};

TEST_P(ZipJobOutlivesWindow, EndsOnWhatItOwnsAfterTheProgramEnded) {
    const JobCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string archive = dir / "silent.zip";
    ziptest::WriteTwoFiles(archive, dir / "scratch");
    const std::string target = dir / "out/";
    std::filesystem::create_directories(target);
    const ziptest::StopBoundForTest bound(std::chrono::milliseconds(50));
    SilentArchive silent(archive);
    {
        ziptest::ViewerProgram program;
        CZkBkZipViewer* viewer = program.viewer;
        if (c.openFirst) {
            ASSERT_TRUE(program.OpenAll(archive));
            viewer->Record().options = {target, 0, true, false, true};
        }
        silent.Arm();
        QTimer::singleShot(0, viewer, [&c, viewer, archive] { c.start(*viewer, archive); });
        // Once the job waits on its archive, its window closes and the program ends.
        QTimer end;
        QObject::connect(&end, &QTimer::timeout, &end, [&silent, &end, viewer] {
            if (!silent.Waiting()) return;
            end.stop();
            viewer->close();
            QCoreApplication::exit(0);
        });
        end.start(5);
        QCoreApplication::exec();
        EXPECT_TRUE(silent.Waiting());
    }
    // Only a job that owns its record still has the archive open; a job over the window's record
    // would go on in freed memory once its read answers.
    ASSERT_TRUE(HeldOpen(archive)) << "the job left running holds its archive";
    ziptest::AnswerAndExpectLetGo(silent, archive);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ZipJobOutlivesWindow, testing::ValuesIn(kJobCases),
                         [](const testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

}  // namespace
