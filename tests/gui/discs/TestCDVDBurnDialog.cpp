// "Grabar CD/DVD" driven offscreen: real burns on libburn's file drives (a regular file, a FIFO
// whose pace the test sets, no file at all for a drive without a disc), and the progress display
// against a stand-in recorder.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <climits>
#include <filesystem>

#include "gui/discs/CDVDBurnDialog.h"
#include "platform/burn/LibburnRecorder.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/FakeDiscRecorder.h"
#include "tests/support/PipeDrive.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using windowtest::FindById;
using windowtest::MessageBoxes;

namespace {

using windowtest::kPatience;

// The address is both the only entry of the device list and the drive to burn on, so index 0 names
// this drive and any other index names none.
std::shared_ptr<platform::DiscRecorder> FileDrive(const std::string& address) {
    return std::make_shared<platform::LibburnRecorder>(std::vector<platform::DiscDevice>{{address, "File drive"}},
                                                       address);
}

// The recorder does the burning, while the index only says which entry of its device list is
// meant. The two are set apart here so that a test can make them disagree.
engine::BurnDiscRequest BurnRequest(std::shared_ptr<platform::DiscRecorder> recorder, std::vector<CZkBkBurnItem> parts,
                                bool silent, int recorderIndex = 0) {
    engine::BurnDiscRequest request;
    request.recorder = std::move(recorder);
    request.recorderIndex = recorderIndex;
    request.parts = std::move(parts);
    request.finalize = true;
    request.silent = silent;
    return request;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. A failed QVERIFY or QCOMPARE returns from its slot at once, so
// clean-up has to rest on destructors.
class TestCDVDBurnDialog : public QObject {
    Q_OBJECT

private slots:
    void burnsThePartsAndSaysSo() {
        testsupport::TempDir dir;
        const std::vector<CZkBkBurnItem> parts = {
            {dir.WriteFile("tmp/p1", std::string(300000, 'x')), "/final/Docs.z01"},
            {dir.WriteFile("tmp/p2", std::string(1000, 'y')), "/final/Docs.zip"},
        };
        MessageBoxes boxes;
        CDVDBurnDialog dialog(BurnRequest(FileDrive("stdio:" + (dir / "disc.iso")), parts, false));
        QCOMPARE(dialog.windowTitle(), QString("Grabar CD/DVD"));
        QCOMPARE(FindById<QLineEdit>(&dialog, 1371)->text(), QString("File drive"));
        // This is the window's text before any progress has come in. Once the timer writes to it,
        // the label begins with "Processed: " instead, as the cancel and counter tests expect.
        QCOMPARE(FindById<QLabel>(&dialog, 1365)->text(), QString("Procesado: 0.00 MB / 0.00 MB"));
        QCOMPARE(FindById<QLabel>(&dialog, 1366)->text(), QString("Cache utilizado"));
        QCOMPARE(FindById<QLabel>(&dialog, 1369)->text(), QString("Buffer del dispositivo"));
        QCOMPARE(FindById<QPushButton>(&dialog, 2)->text(), QString("Cancelar"));
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        // open() returns at once; the burn then goes on while the QTRY macro below keeps the event
        // loop running.
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.Result(), 6);
        // Result() is the dialog's own code and result() is QDialog's; callers of either must see
        // the same 6 for a success.
        QCOMPARE(dialog.result(), 6);
        QCOMPARE(dialog.ErrorText(), std::string());
        QCOMPARE(boxes.SeenBoxes().size(), size_t{1});
        QCOMPARE(boxes.SeenBoxes()[0].text, QString("Success. Disk was burned."));
        QCOMPARE(boxes.SeenBoxes()[0].caption, QString("Burn CD/DVD"));
        QCOMPARE(boxes.SeenBoxes()[0].icon, QMessageBox::Information);
        // The image holds both parts and the disc's own structures, so it has to be larger than
        // the first part's 300000 bytes.
        QVERIFY(std::filesystem::file_size(dir / "disc.iso") > 300000);
    }

    void aRecorderOutsideTheDeviceListStillBurns_data() {
        // The device list has one entry, so -1 and 1 are the nearest indexes on either side of the
        // valid 0.
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        QTest::newRow("past the list") << 1;
    }

    void aRecorderOutsideTheDeviceListStillBurns() {
        QFETCH(int, index);
        testsupport::TempDir dir;
        MessageBoxes boxes;
        CDVDBurnDialog dialog(BurnRequest(FileDrive("stdio:" + (dir / "disc.iso")),
                                      {{dir.WriteFile("p", "part"), "/final/B.zip"}}, true, index));
        // No device matches the index, so the name stays empty. The burn still succeeds because it
        // goes through the recorder in the request.
        QCOMPARE(FindById<QLineEdit>(&dialog, 1371)->text(), QString());
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.Result(), 6);
        QVERIFY(boxes.SeenBoxes().empty());  // silent
    }

    void aDriveWithoutADiscFailsWithoutBuildingAnImage() {
        testsupport::TempDir dir;
        MessageBoxes boxes;
        CDVDBurnDialog dialog(BurnRequest(FileDrive("stdio:"), {{dir.WriteFile("p", "part"), "/final/B.zip"}}, false));
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.Result(), -1);
        // The exact reason is kept in ErrorText(), while the box shown to the user carries only a
        // general message.
        QCOMPARE(dialog.ErrorText(), std::string("DVDBurn - Error(Int) = Device or Disc is not ready"));
        QCOMPARE(boxes.SeenBoxes().size(), size_t{1});
        QCOMPARE(boxes.SeenBoxes()[0].text, QString("Some errors occured! Try clear drive manually or format it."));
        QCOMPARE(boxes.SeenBoxes()[0].icon, QMessageBox::Critical);
    }

    void cancelAbortsTheBurnAndWaitsForTheKit() {
        testsupport::TempDir dir;
        testsupport::PipeDrive pipe(dir / "pipe");
        auto recorder = FileDrive(pipe.Address());
        // 8 MiB is more than the pipe takes without a reader, so the burn is certain to be under
        // way when Cancel is clicked.
        CDVDBurnDialog dialog(BurnRequest(recorder, {{dir.WriteFile("p", std::string(8 << 20, 'z')), "/f/B.zip"}}, true));
        // Declared after the dialog and so destroyed before it. If a check below fails and returns
        // early, the pipe is drained first and the dialog is not torn down with its job still
        // stuck on a full pipe.
        testsupport::PipeDrive::DrainOnExit drainOnExit{pipe};
        dialog.open();
        // The kit fills the pipe and waits for a reader that does not come yet.
        QTRY_VERIFY_WITH_TIMEOUT(FindById<QProgressBar>(&dialog, 1005)->value() > 0, kPatience);
        QProgressBar* sectors = FindById<QProgressBar>(&dialog, 1005);
        // Below the maximum means that the burn has begun but not ended, which is the state this
        // test needs.
        QVERIFY(sectors->value() < sectors->maximum());
        QVERIFY(FindById<QLabel>(&dialog, 1365)->text().startsWith("Processed: "));
        QPushButton* cancel = FindById<QPushButton>(&dialog, 2);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!cancel->isEnabled());
        // The code is set by the click itself, before the kit has noticed the abort.
        QCOMPARE(dialog.Result(), -2);
        // Escape and close() both ask the window to go away. It must refuse, because the job it
        // started is still running.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        QVERIFY(dialog.isVisible());  // until the kit has ended
        pipe.StartDraining();  // now the kit can notice the abort
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        // The job ends with an error of its own, and that must not turn the -2 of a cancel into
        // the -1 of a failure.
        QCOMPARE(dialog.Result(), -2);
        QCOMPARE(dialog.ErrorText(), std::string("DVDBurn - Error (5) = ") +
                                         "The recorder stopped without giving a reason: the job was aborted or the drive failed");
    }

    void theTimerShowsTheKitsCounters() {
        testsupport::TempDir dir;
        auto recorder = std::make_shared<testsupport::FakeDiscRecorder>();
        CDVDBurnDialog dialog(BurnRequest(recorder, {{dir.WriteFile("p", "part"), "/f/B.zip"}}, true));
        dialog.open();
        // The counters are set by hand only once the job has started, since they stand for the
        // progress of a running burn.
        QTRY_COMPARE(recorder->Starts(), 1);
        recorder->totalSectors = 1536;
        recorder->writtenSectors = 768;
        recorder->imageTotal = 4 << 20;
        recorder->imageDone = 1 << 20;
        recorder->deviceTotal = 2 << 20;
        recorder->deviceDone = 2 << 20;
        // Calls the slot by name and at once, so the test need not wait for the timer. The QVERIFY
        // fails if no slot of that name exists.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "OnTimer"));
        QProgressBar* sectors = FindById<QProgressBar>(&dialog, 1005);
        QCOMPARE(sectors->maximum(), 1536);
        QCOMPARE(sectors->value(), 768);
        // Sectors are 2048 bytes: 768 of them are 1572864 bytes or 1.50 MB, and 1536 are 3.00 MB.
        QCOMPARE(FindById<QLabel>(&dialog, 1365)->text(), QString("Processed: 1.50/3.00 MB"));
        QCOMPARE(FindById<QProgressBar>(&dialog, 1367)->maximum(), 4 << 20);
        QCOMPARE(FindById<QProgressBar>(&dialog, 1367)->value(), 1 << 20);
        QCOMPARE(FindById<QProgressBar>(&dialog, 1368)->value(), 2 << 20);
        // Counters beyond an int's range are held at its end.
        recorder->totalSectors = 0xFFFFFFFFu;
        QVERIFY(QMetaObject::invokeMethod(&dialog, "OnTimer"));
        // 4294967295 does not fit the bar's int, and a plain conversion would give -1. The limit
        // keeps the maximum at 2147483647.
        QCOMPARE(sectors->maximum(), INT_MAX);
        recorder->EndJob();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.Result(), 6);
        QCOMPARE(recorder->Completions(), 1);
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so moc's output has to be
// included after it.
QB_QTEST_MAIN(TestCDVDBurnDialog)
#include "TestCDVDBurnDialog.moc"
