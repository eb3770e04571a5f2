// A job of an archive window whose archive stops answering (a share gone silent): its read blocks
// past the window's stop bound while the window closes and the program ends. The job is left to end
// on its own, and once the read answers it ends on what it owns, the window, the application and
// the program's archive index gone.
// A gtest program of its own, so that it runs in the ThreadSanitizer build too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/program/ProgramServices.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "restore/zipview/CZkBkZipBrowser.h"
#include "restore/zipview/ZipProgressDialog.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/restore/zipview/jobs/ZipJobWindowTest.h"
#include "tests/support/EnvGuard.h"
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

// Once the job waits on its archive, its window closes and the program's loop ends.
void CloseOnceTheJobWaits(const SilentArchive& silent, QWidget* window) {
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, &end, [&silent, &end, window] {
        if (!silent.Waiting()) return;
        end.stop();
        window->close();
        QCoreApplication::exit(0);
    });
    end.start(5);
    QCoreApplication::exec();
    EXPECT_TRUE(silent.Waiting());
}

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
            viewer->Options() = {target, 0, true, false, true};
        }
        silent.Arm();
        QTimer::singleShot(0, viewer, [&c, viewer, archive] { c.start(*viewer, archive); });
        CloseOnceTheJobWaits(silent, viewer);
    }
    // Only a job that owns its record still has the archive open; a job over the window's record
    // would go on in freed memory once its read answers.
    ASSERT_TRUE(HeldOpen(archive)) << "the job left running holds its archive";
    ziptest::AnswerAndExpectLetGo(silent, archive);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ZipJobOutlivesWindow, testing::ValuesIn(kJobCases),
                         [](const testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

// The browser's open job over a chain, given the program's archive index as the program gives it:
// left running in the read of its archive, it outlives the window, the application and the
// program's core, whose end lets the index go. The job holds the index as long as it runs; woken,
// it ends on what it owns and lets the index go too.
TEST(ZipBrowserJobOutlivesWindow, HoldsTheProgramsIndexUntilItEnds) {
    testsupport::TempDir dir;
    const std::string home = dir / "home";
    const testsupport::EnvGuard homeGuard("QUENTOBACKUP_HOME", home);
    const std::vector<std::string> chain = ziptest::WriteChain(
        dir / "home/Backup/Docs", {{{"a.txt", std::string(200000, 'a')}}, {{"b.txt", "bee"}}}, dir / "scratch");
    const std::string archive = chain.back();
    const ziptest::StopBoundForTest bound(std::chrono::milliseconds(50));
    SilentArchive silent(archive);
    std::weak_ptr<CBkArchiveIndex> index;
    {
        engine::ProgramCore core;
        ASSERT_TRUE(core.OpenHome(home));
        core.OpenLogs("/usr/bin/quentobackup", "Linux");
        {
            ziptest::WindowsProgram program;
            const engine::ProgramServices services(core);
            auto* browser = new CZkBkZipBrowser(services.SharedArchiveIndex(), program.Owner());
            index = services.SharedArchiveIndex();
            browser->show();
            silent.Arm();
            QTimer::singleShot(0, browser, [browser, archive] { browser->OpenZip(archive); });
            CloseOnceTheJobWaits(silent, browser);
        }
        // the program's exit: the windows and the application are gone, then the core closes
    }
    ASSERT_TRUE(HeldOpen(archive)) << "the job left running holds its archive";
    EXPECT_FALSE(index.expired()) << "the job left running holds the program's archive index";
    ziptest::AnswerAndExpectLetGo(silent, archive);
    EXPECT_TRUE(testsupport::WaitFor([&index] { return index.expired(); })) << "the job let the index go as it ended";
}

}  // namespace
