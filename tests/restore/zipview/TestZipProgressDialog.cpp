// The archive windows' progress window: a job that does not stop when asked (an archive on a share
// that no longer answers) holds the window thread no longer than the stop bound when the window goes.
#include <QtTest>

#include <chrono>
#include <future>
#include <memory>

#include "restore/zipview/ZipProgressDialog.h"
#include "engine/archives/ZipWorkerRecord.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/WaitFor.h"

class TestZipProgressDialog : public QObject {
    Q_OBJECT
private slots:
    void aJobThatDoesNotStopIsLeftWhenTheWindowGoes() {
        engine::ZipWorkerRecord record(engine::ZipWindowKind::Viewer);
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        auto started = std::make_shared<std::atomic<bool>>(false);
        // Held by the job: gone once its thread has ended.
        auto work = std::make_shared<int>(0);
        const std::weak_ptr<int> jobRunning = work;
        {
            restore::ZipProgressDialog dialog(
                QStringLiteral("Progreso"), record,
                [released, started, work] {
                    *started = true;
                    released.wait();  // deaf to the cancel flag
                    return 0;
                },
                nullptr, std::chrono::milliseconds(50));
            dialog.show();
            QVERIFY(testsupport::WaitFor([&] { return started->load(); }));
            // Cancel asks the job to stop and keeps the window, still drawing, until it has (at most
            // the stop bound).
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            QVERIFY(record.cancel.load());
        }
        work.reset();
        QVERIFY(!jobRunning.expired());
        release->set_value();
        QVERIFY(testsupport::WaitFor([&] { return jobRunning.expired(); }));
    }
};

QB_QTEST_MAIN(TestZipProgressDialog)
#include "TestZipProgressDialog.moc"
