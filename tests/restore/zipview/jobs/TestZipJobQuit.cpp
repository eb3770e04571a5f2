// A quit or a Cancel while a job of the ZIP viewer waits: on one of its questions (password,
// volume, overwrite) or in a read of an archive that stopped answering (a share gone silent). The
// quit is the program's own: the instance's "/Quit" and the tray's "Salir" end in
// QCoreApplication::quit, which closes every window first and goes on only once each has closed.
// It closes the question, stops the job and ends the program; a job that cannot stop is left to
// end on its own after the stop bound. Cancel ends the progress window within the bound the same
// way, and the window lets its record be until the job left running has ended.
// A gtest program of its own, so that it runs in the ThreadSanitizer build too.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "restore/zipview/CZkBkZipExtractDlg.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipProgressDialog.h"
#include "restore/zipview/ZipRecordList.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/restore/zipview/jobs/ZipJobWindowTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

using ziptest::AcceptExtractDialog;
using ziptest::HeldOpen;
using ziptest::SilentArchive;

// Long enough that a failed quit or Cancel (a window that stays) is told apart from a slow machine.
constexpr std::chrono::seconds kGiveUp{30};

// Runs the application through steps, each once its condition holds, checked every few
// milliseconds: the test waits for states, not for times. The application's loop is to end after
// the last step; past kGiveUp it is ended, and the test fails.
class Steps {
public:
    struct Step {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Steps(std::vector<Step> steps) : m_steps(std::move(steps)) {}

    // The name of the step still waited for when the loop ended, "" when every step was taken.
    std::string Run() {
        const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, deadline] {
            if (std::chrono::steady_clock::now() > deadline) {
                m_gaveUp = true;
                QCoreApplication::exit(1);
                return;
            }
            while (m_next < m_steps.size() && m_steps[m_next].ready()) m_steps[m_next++].act();
        });
        timer.start(5);
        QCoreApplication::exec();
        return m_next < m_steps.size() ? m_steps[m_next].name : "";
    }
    bool GaveUp() const { return m_gaveUp; }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_gaveUp = false;
};

// A progress window of the archive windows is up.
restore::ZipProgressDialog* ProgressWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<restore::ZipProgressDialog*>(window); progress && progress->isVisible())
            return progress;
    return nullptr;
}

// A question of the job is up over its progress window.
bool QuestionUp() {
    QWidget* modal = QApplication::activeModalWidget();
    return ProgressWindow() && modal && !qobject_cast<restore::ZipProgressDialog*>(modal) &&
           !qobject_cast<CZkBkZipExtractDlg*>(modal);
}

// The program's quit, as the instance's "/Quit" asks for it.
void QuitAsTheProgramDoes() { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); }

// One archive and the viewer's job over it, the archive opened and every row chosen.
struct QuitCase {
    const char* name;
    bool silent;  // the job waits in a read of the archive; else on a question
    // Writes the archive at `archive` (and whatever else the case needs below `dir`).
    std::function<void(const testsupport::TempDir& dir, const std::string& archive)> make;
    // After the open: prepares what the job meets, and starts it.
    std::function<void(CZkBkZipViewer& viewer, const testsupport::TempDir& dir)> start;
};

void MakePlain(const testsupport::TempDir& dir, const std::string& archive) {
    ziptest::WriteTwoFiles(archive, dir / "scratch");
}

const QuitCase kQuitCases[] = {
    {"TestInASilentRead", true, MakePlain, [](CZkBkZipViewer& viewer, const testsupport::TempDir&) { viewer.OnTest(); }},
    {"ExtractInASilentRead", true, MakePlain,
     [](CZkBkZipViewer& viewer, const testsupport::TempDir&) {
         AcceptExtractDialog();
         viewer.OnExtract();
     }},
    {"PasswordQuestion", false,
     [](const testsupport::TempDir& dir, const std::string& archive) {
         ziptest::WriteOurArchive(archive, {{"a.txt", "alpha"}, {"b.txt", "bee"}}, dir / "scratch", "secret",
                                  platform::ArchiveEncryption::aes256);
     },
     [](CZkBkZipViewer& viewer, const testsupport::TempDir&) { viewer.OnTest(); }},
    {"VolumeQuestion", false,
     [](const testsupport::TempDir& dir, const std::string& archive) {
         std::string big;
         for (int i = 0; i < 6000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
         ziptest::WriteOurArchive(archive, {{"big.txt", big}, {"small.txt", "tail"}}, dir / "scratch", "",
                                  platform::ArchiveEncryption::none, platform::ArchiveCompression::store, 16384);
     },
     [](CZkBkZipViewer& viewer, const testsupport::TempDir& dir) {
         fs::rename(dir / "quit.z01", dir / "away.z01");
         viewer.OnTest();
     }},
    {"OverwriteQuestion", false, MakePlain,
     [](CZkBkZipViewer& viewer, const testsupport::TempDir& dir) {
         viewer.Options().overwrite = false;
         std::ofstream(dir / "out/a.txt") << "older";
         AcceptExtractDialog();
         viewer.OnExtract();
     }},
};

class ZipJobQuit : public testing::TestWithParam<QuitCase> {};

TEST_P(ZipJobQuit, TheProgramsQuitEndsTheProgram) {
    const QuitCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string archive = dir / "quit.zip";
    const std::string target = dir / "out/";
    fs::create_directories(target);
    // a job stuck in a read is left soon; one on a question stops well within the bound
    const ziptest::StopBoundForTest bound(c.silent ? std::chrono::milliseconds(50) : restore::ZipProgressDialog::kStopBound);
    c.make(dir, archive);
    SilentArchive silent(archive);
    std::string waitedFor;
    {
        ziptest::ViewerProgram program;
        CZkBkZipViewer* viewer = program.viewer;
        ASSERT_TRUE(program.OpenAll(archive));
        viewer->Options() = {target, 0, true, false, true};
        if (c.silent) silent.Arm();
        QTimer::singleShot(0, viewer, [&c, viewer, &dir] { c.start(*viewer, dir); });
        Steps steps({{"the job waits", [&] { return c.silent ? silent.Waiting() : QuestionUp(); }, QuitAsTheProgramDoes}});
        waitedFor = steps.Run();
        EXPECT_FALSE(steps.GaveUp()) << "the quit did not end the program";
    }
    EXPECT_EQ(waitedFor, "");
    if (c.silent) {
        EXPECT_TRUE(HeldOpen(archive)) << "the job left running holds its archive";
    }
    ziptest::AnswerAndExpectLetGo(silent, archive);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ZipJobQuit, testing::ValuesIn(kQuitCases),
                         [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// Cancel on a job stuck in a read: the progress window closes once the stop bound has passed and
// the job is left to end on its own, the end telling what the job had done by then (here its first
// file tested, stuck in the read of the second); until it has ended, the viewer's list and commands
// wait (the window can close meanwhile), and once it has, the viewer is whole again.
struct CancelCase {
    const char* name;
    bool answerBeforeClose;  // the read answers while the viewer is still open
};

const CancelCase kCancelCases[] = {{"TheWindowWaitsForTheJob", true}, {"TheWindowClosesBeforeTheJobEnds", false}};

class ZipJobCancel : public testing::TestWithParam<CancelCase> {};

TEST_P(ZipJobCancel, CancelEndsTheProgressWindowWithinTheBound) {
    const CancelCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string archive = dir / "silent.zip";
    MakePlain(dir, archive);
    const ziptest::StopBoundForTest bound(std::chrono::milliseconds(50));
    SilentArchive silent(archive);
    std::string waitedFor;
    {
        ziptest::ViewerProgram program;
        CZkBkZipViewer* viewer = program.viewer;
        ASSERT_TRUE(program.OpenAll(archive));
        silent.Arm(1);  // the first file's read goes through
        QTimer::singleShot(0, viewer, [viewer] { viewer->OnTest(); });
        QString waitingText;
        std::vector<Steps::Step> script = {
            {"the job waits in its read", [&] { return silent.Waiting() && ProgressWindow(); },
             [] {
                 for (QPushButton* button : ProgressWindow()->findChildren<QPushButton*>())
                     if (button->text() == QStringLiteral("Cancelar")) button->click();
             }},
            {"the progress window closes and the end is told",
             [] { return !ProgressWindow() && qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
             [&] {
                 auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                 EXPECT_EQ(box->text().toStdString(), "Test cancelado: 1 de 2 archivo(s) comprobado(s).");
                 box->done(QMessageBox::Ok);
                 EXPECT_FALSE(viewer->List()->isEnabled());
                 EXPECT_FALSE(viewer->Action(restore::kCmdTest)->isEnabled());
                 EXPECT_TRUE(viewer->Action(restore::kCmdExit)->isEnabled());
                 waitingText = viewer->StatusText(0);
                 EXPECT_TRUE(HeldOpen(archive)) << "the job left running holds its archive";
             }},
        };
        if (c.answerBeforeClose) {
            script.push_back({"the read answers", [] { return true; }, [&] { silent.Answer(); }});
            script.push_back({"the viewer is whole again",
                              [&] { return viewer->List()->isEnabled() && viewer->Action(restore::kCmdTest)->isEnabled(); },
                              [] {}});
        }
        script.push_back({"the viewer closes", [] { return true; }, [&] {
                              EXPECT_TRUE(viewer->close());
                              QCoreApplication::exit(0);
                          }});
        Steps steps(std::move(script));
        waitedFor = steps.Run();
        EXPECT_FALSE(steps.GaveUp()) << "waited in vain for: " << waitedFor;
        EXPECT_EQ(waitedFor, "");
        EXPECT_EQ(waitingText.toStdString(),
                  "La tarea cancelada aún espera a su archivo, que no responde; la lista vuelve cuando termine.");
    }
    ziptest::AnswerAndExpectLetGo(silent, archive);
}

INSTANTIATE_TEST_SUITE_P(Stuck, ZipJobCancel, testing::ValuesIn(kCancelCases),
                         [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

}  // namespace
