// The Qt window side as a backup run uses it: the run calls BurnDisc, EraseDisc and ClearDrive on
// its own thread, the windows open on the window thread, and the run gets their results, or stops
// waiting when it is told to stop.

#include <QApplication>
#include <QTest>

#include <atomic>
#include <thread>

#include "gui/discs/CDVDBurnDialog.h"
#include "gui/discs/CDVDClearDriveDialog.h"
#include "gui/discs/CZkClearDriveDialog.h"
#include "gui/discs/QtDiscWindows.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/FakeDiscRecorder.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using testsupport::FakeDiscRecorder;
using windowtest::MessageBoxes;

namespace {

using windowtest::kPatience;

template <class Dialog>
int OpenWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<Dialog*>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

// A backup run's thread: it calls, and waits, while the window thread goes on.
class Run {
public:
    explicit Run(std::function<int()> call) : m_thread([this, call] {
        m_result = call();
        m_done = true;
    }) {}
    ~Run() {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Done() const { return m_done; }
    int Result() const { return m_result; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<int> m_result{0};
    std::thread m_thread;
};

}  // namespace

class TestQtDiscWindows : public QObject {
    Q_OBJECT

private slots:
    void init() { m_previous = engine::InstallDiscWindows(std::make_shared<QtDiscWindows>()); }
    void cleanup() { engine::InstallDiscWindows(m_previous); }

    void aRunWaitsForTheWindowOnTheWindowThread() {
        auto recorder = std::make_shared<FakeDiscRecorder>();
        MessageBoxes boxes;
        Run run([recorder] { return engine::EraseDisc("/dev/sr0", recorder, true, false, false); });
        QTRY_COMPARE_WITH_TIMEOUT(OpenWindows<CDVDClearDriveDialog>(), 1, kPatience);
        QTRY_COMPARE(recorder->Starts(), 1);
        QVERIFY(!run.Done());
        recorder->EndJob();
        QTRY_VERIFY_WITH_TIMEOUT(run.Done(), kPatience);
        QCOMPARE(run.Result(), 6);
        QCOMPARE(boxes.SeenBoxes().size(), size_t{1});
        QTRY_COMPARE(OpenWindows<CDVDClearDriveDialog>(), 0);
    }

    void aStopOfTheRunAbortsTheBurnAndTheWindowEndsWithTheKit() {
        testsupport::TempDir dir;
        auto recorder = std::make_shared<FakeDiscRecorder>();
        const std::string part = dir.WriteFile("p.zip", "part");
        std::atomic<bool> stop{false};
        Run run([&] {
            return engine::BurnDisc("", recorder, 0, {{part, "/f/p.zip"}}, nullptr, true, true,
                                    [&] { return stop.load(); });
        });
        QTRY_COMPARE_WITH_TIMEOUT(recorder->Starts(), 1, kPatience);
        stop = true;
        QTRY_VERIFY_WITH_TIMEOUT(run.Done(), kPatience);
        QCOMPARE(run.Result(), -2);
        QTRY_COMPARE(recorder->Aborts(), 1);
        QCOMPARE(OpenWindows<CDVDBurnDialog>(), 1);  // the kit has not ended yet
        recorder->EndJob();
        QTRY_COMPARE_WITH_TIMEOUT(OpenWindows<CDVDBurnDialog>(), 0, kPatience);
        QCOMPARE(recorder->Completions(), 1);
    }

    void aStopBeforeTheWindowIsThereStillReachesIt() {
        testsupport::TempDir dir;
        dir.WriteFile("drive/file", "data");
        Run run([&] { return engine::ClearDrive(dir / "drive", false, false, [] { return true; }); });
        QTRY_VERIFY_WITH_TIMEOUT(run.Done(), kPatience);
        QCOMPARE(run.Result(), -2);
        QTest::qWait(20);  // the queued opening, then the queued stop
        QTRY_COMPARE(OpenWindows<CZkClearDriveDialog>(), 0);
        QCOMPARE(dir.ReadFile("drive/file"), std::string("data"));
    }

    void aCallOnTheWindowThreadShowsTheWindowModally() {
        testsupport::TempDir dir;
        dir.WriteFile("home/file", "data");
        MessageBoxes boxes(false);
        // The unattended clear of a folder that is no removable drive: refused, the message left
        // on the screen, and the call returns.
        QCOMPARE(engine::ClearDrive(dir / "home", true, true), -1);
        QCOMPARE(dir.ReadFile("home/file"), std::string("data"));
        QTRY_COMPARE(boxes.Open().size(), size_t{1});
        boxes.CloseAll();
    }

private:
    std::shared_ptr<engine::DiscWindows> m_previous;
};

QB_QTEST_MAIN(TestQtDiscWindows)
#include "TestQtDiscWindows.moc"
