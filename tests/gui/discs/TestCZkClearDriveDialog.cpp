// "Borrar Unidad" driven offscreen on real folder trees: a clear that starts by itself, one the user
// starts and stops, a refused drive, and an unattended run that does not wait for the closing message.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "common/FilesFolders.h"
#include "gui/discs/CZkClearDriveDialog.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using windowtest::FindById;
using windowtest::MessageBoxes;

namespace {

namespace fs = std::filesystem;
using windowtest::kPatience;

// Any folder of this machine may be cleared here: the window is under test, not the check.
platform::Result<platform::Drive> AnyFolder(const std::string& root) {
    auto drive = platform::FindDrive(root);
    if (!drive)
        return platform::Error("clearing", root, "no mount holds it");
    return *drive;
}

engine::ClearDriveRequest ClearRequest(const std::string& root, bool autoStart, bool unattended = false) {
    engine::ClearDriveRequest request;
    request.root = root;
    request.autoStart = autoStart;
    request.unattended = unattended;
    return request;
}

bool IsEmpty(const std::string& folder) {
    return fs::is_directory(folder) && fs::is_empty(folder);
}

}  // namespace

class TestCZkClearDriveDialog : public QObject {
    Q_OBJECT

private slots:
    void clearsTheDriveWithoutAClick() {
        testsupport::TempDir dir;
        dir.WriteFile("drive/a/b/file", "data");
        dir.WriteFile("drive/.hidden", "data");
        const std::string root = dir / "drive/";
        MessageBoxes boxes;
        CZkClearDriveDialog dialog(ClearRequest(root, true), nullptr, AnyFolder);
        QCOMPARE(dialog.windowTitle(), QString("Borrar Unidad"));
        QCOMPARE(FindById<QLineEdit>(&dialog, 22071)->text().left(static_cast<int>(root.size())),
                 QString::fromStdString(root));
        QCOMPARE(FindById<QLineEdit>(&dialog, 22072)->text(),
                 QString::fromStdString(common::GetDriveTypeName(static_cast<int>(platform::GetDriveType(root)))));
        QVERIFY(FindById<QLineEdit>(&dialog, 22073)->text().endsWith(" bytes)"));
        QVERIFY(dialog.findChild<QLabel*>("drivePicture") != nullptr);
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.Result(), 6);
        QVERIFY(IsEmpty(root));
        QCOMPARE(boxes.SeenBoxes().size(), size_t{1});
        QCOMPARE(boxes.SeenBoxes()[0].text, QString("Success. Drive [%1] is clear.").arg(QString::fromStdString(root)));
        QCOMPARE(boxes.SeenBoxes()[0].caption, QString("ClearDrive"));
        QCOMPARE(boxes.SeenBoxes()[0].icon, QMessageBox::Information);
        QVERIFY(boxes.SeenBoxes()[0].modal);
        QCOMPARE(FindById<QProgressBar>(&dialog, 22069)->value(), 0);
        QCOMPARE(FindById<QLabel>(&dialog, 22070)->text(), QString());
    }

    void refusesADriveThatIsNotARemovableOne() {
        testsupport::TempDir dir;
        dir.WriteFile("home/thesis.odt", "years of work");
        const std::string root = dir / "home";
        MessageBoxes boxes;
        CZkClearDriveDialog dialog(ClearRequest(root, true));
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.Result(), -1);
        QCOMPARE(dir.ReadFile("home/thesis.odt"), std::string("years of work"));
        QCOMPARE(boxes.SeenBoxes().size(), size_t{1});
        const QString r = QString::fromStdString(root);
        QCOMPARE(boxes.SeenBoxes()[0].text,
                 QString("La unidad [%1] no se vació: vaciar %1: no es el punto de montaje de una unidad montada.").arg(r));
        QCOMPARE(boxes.SeenBoxes()[0].icon, QMessageBox::Critical);
    }

    void theUserStartsStopsAndCloses() {
        testsupport::TempDir dir;
        dir.WriteFile("drive/a/file", "data");
        // The drive is slow to answer until the test lets it.
        auto gate = std::make_shared<std::mutex>();
        auto answered = std::make_shared<std::atomic<bool>>(false);
        std::unique_lock closed(*gate);
        auto slowCheck = [gate, answered](const std::string& root) {
            std::lock_guard wait(*gate);
            *answered = true;
            return AnyFolder(root);
        };
        CZkClearDriveDialog dialog(ClearRequest(dir / "drive", false), nullptr, slowCheck);
        dialog.open();
        QPushButton* start = FindById<QPushButton>(&dialog, 22068);
        QPushButton* cancel = FindById<QPushButton>(&dialog, 2);
        QCOMPARE(start->text(), QString("Iniciar"));
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("Stop"));
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(dialog.Result(), -2);
        QTRY_COMPARE(FindById<QLabel>(&dialog, 22070)->text(), QString("Scanning directory tree"));
        dialog.reject();  // Esc or closing the window: the clear must be stopped first
        QVERIFY(dialog.isVisible());
        // The worker hangs in the drive's answer: the stop is not taken, nothing changes.
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("Stop"));
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(dialog.Result(), -1);
        // Once the drive answers the worker takes the stop. The next Stop finds it idle and only
        // says so: it does not give the worker the drive again.
        closed.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(answered->load(), kPatience);
        // A busy machine may take longer than a Stop waits: the user presses it again.
        for (int press = 0; press < 100 && start->text() != "Start"; ++press)
            QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("Start"));
        QVERIFY(cancel->isEnabled());
        QCOMPARE(dialog.Result(), -2);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.Result(), -2);
        QTest::qWait(50);
        QCOMPARE(dir.ReadFile("drive/a/file"), std::string("data"));
    }

    void closingBeforeAClearGivesMinusThree() {
        testsupport::TempDir dir;
        CZkClearDriveDialog dialog(ClearRequest(dir.Path(), false), nullptr, AnyFolder);
        dialog.open();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.Result(), -3);
    }

    void anUnattendedRunDoesNotWaitForTheClosingMessage() {
        testsupport::TempDir dir;
        dir.WriteFile("drive/file", "data");
        MessageBoxes boxes(false);  // nobody reads it
        CZkClearDriveDialog dialog(ClearRequest(dir / "drive", true, true), nullptr, AnyFolder);
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kPatience);
        QCOMPARE(dialog.Result(), 6);
        QTRY_COMPARE(boxes.SeenBoxes().size(), size_t{1});
        QVERIFY(!boxes.SeenBoxes()[0].modal);
        QCOMPARE(boxes.Open().size(), size_t{1});  // still on the screen
        boxes.CloseAll();
        QTRY_VERIFY(boxes.Open().empty());
    }

    void aStopOfTheRunEndsTheWindow() {
        testsupport::TempDir dir;
        dir.WriteFile("drive/file", "data");
        CZkClearDriveDialog dialog(ClearRequest(dir / "drive", false), nullptr, AnyFolder);
        dialog.open();
        dialog.StopFromRun();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.Result(), -2);
        QCOMPARE(dir.ReadFile("drive/file"), std::string("data"));
    }
};

QB_QTEST_MAIN(TestCZkClearDriveDialog)
#include "TestCZkClearDriveDialog.moc"
