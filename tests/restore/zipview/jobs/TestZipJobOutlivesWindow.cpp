// A job of the ZIP viewer whose archive stops answering (a share gone silent): its read blocks past
// the window's stop bound while the window closes and the program ends. The job is left to end on
// its own, and once the read answers it ends on what it owns, the window and the application gone.
// A gtest program of its own, so that it runs in the ThreadSanitizer build too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "platform/zip/ArchiveObject.h"
#include "restore/zipview/CZkBkZipExtractDlg.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipProgressDialog.h"
#include "restore/zipview/ZipRecordList.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

// Once armed, the archive layer's next read of the archive waits on a pipe that nobody writes to
// until Answer(); from then on every read goes through.
class SilentArchive {
public:
    explicit SilentArchive(const std::string& path) : m_state(std::make_shared<State>()) {
        EXPECT_EQ(pipe2(m_state->pipe, O_CLOEXEC), 0);
        platform::ArchiveSetArchiveReadHook([state = m_state, path](const std::string& read) {
            if (read != path || !state->armed.exchange(false)) return;
            state->waiting = true;
            char byte = 0;
            while (::read(state->pipe[0], &byte, 1) < 0 && errno == EINTR) {
            }
        });
    }
    // A read still waiting (the test failed before it answered) is left waiting, its pipe open.
    ~SilentArchive() {
        platform::ArchiveSetArchiveReadHook(nullptr);
        if (m_state->pipe[1] < 0) ::close(m_state->pipe[0]);
    }
    SilentArchive(const SilentArchive&) = delete;
    SilentArchive& operator=(const SilentArchive&) = delete;

    void Arm() { m_state->armed = true; }
    bool Waiting() const { return m_state->waiting; }
    void Answer() {
        if (m_state->pipe[1] >= 0) ::close(m_state->pipe[1]);
        m_state->pipe[1] = -1;
    }

private:
    struct State {
        int pipe[2] = {-1, -1};
        std::atomic<bool> armed{false};
        std::atomic<bool> waiting{false};
    };
    std::shared_ptr<State> m_state;
};

// True while this process holds `path` open.
bool HeldOpen(const std::string& path) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(fd.path(), unreadable) == path) return true;
    }
    return false;
}

struct JobCase {
    const char* name;
    bool openFirst;  // the archive opened before the read goes silent
    std::function<void(CZkBkZipViewer&, const std::string& archive)> start;
};

// Accepts the extract dialog as it comes, with the options the window was given.
void AcceptExtractDialog() {
    auto* accept = new QTimer(qApp);
    QObject::connect(accept, &QTimer::timeout, accept, [accept] {
        if (auto* dialog = qobject_cast<CZkBkZipExtractDlg*>(QApplication::activeModalWidget())) {
            accept->stop();
            accept->deleteLater();
            dialog->accept();
        }
    });
    accept->start(5);
}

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
    ziptest::WriteOurArchive(archive, {{"a.txt", std::string(200000, 'a')}, {"b.txt", "bee"}}, dir / "scratch");
    const std::string target = dir / "out/";
    std::filesystem::create_directories(target);
    restore::ZipWindow::SetStopBound(std::chrono::milliseconds(50));
    SilentArchive silent(archive);
    {
        int argc = 1;
        char name[] = "TestZipJobOutlivesWindow";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        auto* owner = new QWidget;
        auto* viewer = new CZkBkZipViewer(owner);
        viewer->show();
        if (c.openFirst) {
            ASSERT_TRUE(viewer->OpenZip(archive));
            viewer->List()->selectAll();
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
        app.exec();
        EXPECT_TRUE(silent.Waiting());
        delete owner;  // the window goes with the window it was opened from
    }
    // Only a job that owns its record still has the archive open; a job over the window's record
    // would go on in freed memory once its read answers.
    ASSERT_TRUE(HeldOpen(archive)) << "the job left running holds its archive";
    silent.Answer();
    EXPECT_TRUE(testsupport::WaitFor([&] { return !HeldOpen(archive); })) << "the job ended and let its archive go";
    restore::ZipWindow::SetStopBound(restore::ZipProgressDialog::kStopBound);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ZipJobOutlivesWindow, testing::ValuesIn(kJobCases),
                         [](const testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

}  // namespace
