// "Borrar Unidad CD/DVD" driven offscreen against a stand-in for a CD/DVD writer with a rewritable
// disc (libburn's file drives cannot be blanked): quick and full erases, a disc that cannot be
// erased, a failed erase, and the bar that runs against the expected time.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/discs/CDVDClearDriveDialog.h"
#include "gui/widgets/ProgramQuit.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/FakeDiscRecorder.h"
#include "tests/support/QtTestMain.h"

using testsupport::FakeDiscRecorder;
using windowtest::FindById;
using windowtest::MessageBoxes;

namespace {

using windowtest::kPatience;

// The drive's name comes back in the window's drive field and in the success message; starting,
// failing and ejecting are all seen on the recorder.
engine::EraseDiscRequest EraseRequest(std::shared_ptr<FakeDiscRecorder> recorder, bool autoStart, bool full, bool silent) {
    engine::EraseDiscRequest request;
    request.drive = "/dev/sr0";
    request.recorder = std::move(recorder);
    request.autoStart = autoStart;
    request.full = full;
    request.silent = silent;
    return request;
}

}  // namespace

class TestCDVDClearDriveDialog : public QObject {
    Q_OBJECT

private slots:
    // The expected times are in milliseconds: 180000 is 3 minutes for a quick erase and 1440000 is
    // 24 minutes for a full one. They give the bar its maximum and do not limit how long an erase
    // may take.
    void erasesWithoutAClickAndEndsByItself_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("expectedTime");
        QTest::newRow("quick") << false << "Borrar Unidad CD/DVD" << 180000;
        QTest::newRow("full") << true << "Format CD/DVD Disk" << 1440000;
    }

    void erasesWithoutAClickAndEndsByItself() {
        QFETCH(bool, full);
        QFETCH(QString, caption);
        QFETCH(int, expectedTime);
        auto recorder = std::make_shared<FakeDiscRecorder>();
        MessageBoxes boxes;
        CDVDClearDriveDialog dialog(EraseRequest(recorder, true, full, false));
        QCOMPARE(dialog.windowTitle(), caption);
        dialog.open();
        // No button was clicked, so this start can only come from autoStart.
        QTRY_COMPARE(recorder->Starts(), 1);
        // The request says "full" and the recorder is asked for "quick", so the flag has to be
        // turned round on the way.
        QCOMPARE(recorder->LastQuick(), !full);
        QPushButton* start = FindById<QPushButton>(&dialog, 22068);
        QCOMPARE(start->text(), QString("Stop"));
        // The button's text changes to "Stop", but it stays disabled, as does Cancel below: an
        // erase under way cannot be called off.
        QVERIFY(!start->isEnabled());
        QVERIFY(!FindById<QPushButton>(&dialog, 2)->isEnabled());
        QProgressBar* bar = FindById<QProgressBar>(&dialog, 22069);
        QCOMPARE(bar->maximum(), expectedTime);
        QCOMPARE(FindById<QLabel>(&dialog, 22070)->text(), QString());
        // reject() is also what Escape leads to, so this covers the keyboard as well as a direct
        // call.
        dialog.reject();  // nothing interrupts an erase
        QVERIFY(dialog.isVisible());
        recorder->EndJob();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        // The erase ended long before its expected time, so the window has to fill the bar itself.
        // The bar can still be read because the dialog is hidden, not destroyed.
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(dialog.Result(), 6);
        QCOMPARE(boxes.SeenBoxes().size(), size_t{1});
        QCOMPARE(boxes.SeenBoxes()[0].text, QString("Success. Drive [/dev/sr0] is clear."));
        QCOMPARE(boxes.SeenBoxes()[0].caption, QString("ClearDrive"));
        QCOMPARE(boxes.SeenBoxes()[0].icon, QMessageBox::Information);
        QCOMPARE(recorder->Completions(), 1);
    }

    void theBarStartsOverWhenTheEraseTakesLongerAndEndsFull() {
        auto recorder = std::make_shared<FakeDiscRecorder>();
        CDVDClearDriveDialog dialog(EraseRequest(recorder, true, false, true));
        dialog.open();
        QTRY_COMPARE(recorder->Starts(), 1);
        // The event loop does not run again until the job is ended, so the window's own timer
        // cannot add a tick and only the calls made by hand move the bar.
        QProgressBar* bar = FindById<QProgressBar>(&dialog, 22069);
        // 200 seconds of ticks: full after 180, then from 0 again.
        for (int tick = 1; tick <= 1800; ++tick)
            QMetaObject::invokeMethod(&dialog, "OnTimer");
        // Each tick adds 100 ms, so 1800 ticks make exactly 180000, the bar's maximum.
        QCOMPARE(bar->value(), 180000);
        QMetaObject::invokeMethod(&dialog, "OnTimer");
        // The tick after a full bar takes it back to 0 and not to 100.
        QCOMPARE(bar->value(), 0);
        for (int tick = 1; tick < 200; ++tick)
            QMetaObject::invokeMethod(&dialog, "OnTimer");
        // The loop above runs from 1 to 199, and 199 ticks of 100 ms make 19900.
        QCOMPARE(bar->value(), 19900);
        recorder->EndJob();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        // The end of the erase fills the bar even on its second round.
        QCOMPARE(bar->value(), 180000);
        QCOMPARE(dialog.Result(), 6);
    }

    void showsTheDriveAndTheDiscsSize() {
        auto recorder = std::make_shared<FakeDiscRecorder>();
        recorder->capacity = 332800;  // 681 574 400 bytes
        recorder->freeSpace = 0;
        CDVDClearDriveDialog dialog(EraseRequest(recorder, false, false, true));
        QCOMPARE(FindById<QLineEdit>(&dialog, 22071)->text(), QString("/dev/sr0"));
        QCOMPARE(FindById<QLineEdit>(&dialog, 22072)->text(), QString("CD/DVD"));
        // 332800 sectors of 2048 bytes are 681574400 bytes, and divided by 1048576 that is 650.0
        // MB.
        QCOMPARE(FindById<QLineEdit>(&dialog, 22073)->text(), QString("650.0 MB  (681 574 400 bytes)"));
        QCOMPARE(FindById<QLineEdit>(&dialog, 22074)->text(), QString("0.0 MB  (0 bytes)"));
        QCOMPARE(dialog.findChild<QLabel*>("drivePicture")->property("imageIndex").toInt(), 2);
        QCOMPARE(FindById<QPushButton>(&dialog, 22068)->text(), QString("Iniciar"));
        // As the default button it is also pressed by Enter.
        QVERIFY(FindById<QPushButton>(&dialog, 22068)->isDefault());

        // The sizes are already there before open(), so they are read while the dialog is built. A
        // change to the recorder therefore needs a second dialog to show.
        recorder->ready = false;  // no disc
        CDVDClearDriveDialog empty(EraseRequest(recorder, false, false, true));
        // An unreadable disc must not look like one of 0 bytes, which is a valid size, as the free
        // space above shows.
        QCOMPARE(FindById<QLineEdit>(&empty, 22073)->text(), QString("Unknown size"));
        QCOMPARE(FindById<QLineEdit>(&empty, 22074)->text(), QString("Unknown size"));
    }

    void aDiscThatCannotBeErasedEndsTheWindowAndIsEjected_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("attended") << false;
        QTest::newRow("silent") << true;
    }

    void aDiscThatCannotBeErasedEndsTheWindowAndIsEjected() {
        QFETCH(bool, silent);
        auto recorder = std::make_shared<FakeDiscRecorder>();
        recorder->erasable = false;
        MessageBoxes boxes;
        // autoStart is on in both rows, so the refusal comes without a click.
        CDVDClearDriveDialog dialog(EraseRequest(recorder, true, false, silent));
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.Result(), -1);
        // The disc is checked before the job is started: nothing is erased, yet the disc is
        // ejected once.
        QCOMPARE(recorder->Starts(), 0);
        QCOMPARE(recorder->Ejects(), 1);
        // Silence takes away only the box; the result and the eject are the same in both rows.
        QCOMPARE(boxes.SeenBoxes().size(), silent ? size_t{0} : size_t{1});
        if (!silent) {
            QCOMPARE(boxes.SeenBoxes()[0].text, QString("This media cannot be erased!"));
            QCOMPARE(boxes.SeenBoxes()[0].icon, QMessageBox::Critical);
        }
    }

    void aFailedEraseGivesMinusOne() {
        auto recorder = std::make_shared<FakeDiscRecorder>();
        recorder->jobFails = true;
        MessageBoxes boxes;
        // autoStart is off, so this case also covers starting by the button.
        CDVDClearDriveDialog dialog(EraseRequest(recorder, false, true, false));
        dialog.open();
        QTest::mouseClick(FindById<QPushButton>(&dialog, 22068), Qt::LeftButton);
        QTRY_COMPARE(recorder->Starts(), 1);
        recorder->EndJob();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.Result(), -1);
        QCOMPARE(boxes.SeenBoxes().size(), size_t{1});
        QCOMPARE(boxes.SeenBoxes()[0].text, QString("Some errors occured! Try clear drive manually or format it."));
    }

    void cancelBeforeTheStartGivesMinusThree() {
        auto recorder = std::make_shared<FakeDiscRecorder>();
        CDVDClearDriveDialog dialog(EraseRequest(recorder, false, false, false));
        dialog.open();
        QTest::mouseClick(FindById<QPushButton>(&dialog, 2), Qt::LeftButton);
        // No wait is needed: without a running job, the click closes the window before mouseClick
        // returns.
        QVERIFY(!dialog.isVisible());
        // -3 sets a cancel before the start apart from the -1 of a failed or refused erase.
        QCOMPARE(dialog.Result(), -3);
        QCOMPARE(recorder->Starts(), 0);
    }

    // The program's quit during an erase waits for it (nothing interrupts an erase), and the box
    // that tells the erase's end is no reason to wait further: no person answers it then, so the
    // quit closes it and the program ends.
    void aQuitDuringAnEraseEndsTheProgramOnceTheEraseHasEnded() {
        auto recorder = std::make_shared<FakeDiscRecorder>();
        // Never shown; it only gives QuitProgram a main window to work with.
        QWidget hiddenMain;  // the program's own window, kept
        CDVDClearDriveDialog dialog(EraseRequest(recorder, true, false, false));
        dialog.open();
        QTRY_COMPARE(recorder->Starts(), 1);
        bool waited = false;
        // The quit has to come from inside a running event loop, so it is queued here and runs as
        // soon as exec() below starts.
        QTimer::singleShot(0, &dialog, [&] {
            gui::QuitProgram(&hiddenMain);
            // Read before the job is ended: the window must still be up after the quit was asked
            // for.
            waited = dialog.isVisible();
            recorder->EndJob();
        });
        bool lost = false;
        // A way out for the test: if the box held up the quit, exec() would not return, so after
        // kPatience this ends the loop with code 1 in place of the expected 0.
        QTimer::singleShot(kPatience, [&lost] {
            lost = true;
            QCoreApplication::exit(1);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(waited);
        QVERIFY2(!lost, "the quit waited for a person to close the box of the erase's end");
        QVERIFY(!dialog.isVisible());
        QCOMPARE(recorder->Completions(), 1);
        // Closing the box through the quit must not change the outcome: the erase itself
        // succeeded.
        QCOMPARE(dialog.Result(), 6);
    }
};

// As the class is defined in this .cpp, moc's output has to be included after it.
QB_QTEST_MAIN(TestCDVDClearDriveDialog)
#include "TestCDVDClearDriveDialog.moc"
