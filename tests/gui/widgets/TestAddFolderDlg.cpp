// The add-folder dialog in the three modes the program uses: its caption and sub-folder box, the
// trimmed path handed back, the empty path refused, Cancel, and "Explorar" driven as a user would.

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "gui/widgets/CBkAddFolderDlg.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

// Most tests block in exec() or Browse(), so what the user does is queued beforehand and runs
// inside the dialog's own event loop. The class is declared in a source file, which is why the
// .moc file is included at the end.
class TestAddFolderDlg : public QObject {
    Q_OBJECT

private slots:
    // The browse test looks up the picker's name field as a child widget, and a native dialog has
    // no such children.
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void modes_data() {
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<bool>("subFoldersIn");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("boxShown");
        QTest::addColumn<bool>("subFoldersOut");
        // The wizard's add and edit show the box; the user unticks it in both.
        QTest::newRow("5 wizard add") << CBkAddFolderDlg::kWizardAdd << true << "Add Carpeta" << true << false;
        QTest::newRow("6 wizard edit") << CBkAddFolderDlg::kWizardEdit << true << "Edit Carpet" << true << false;
        // The restore's root edit: no box, and the flag it passed comes back untouched.
        QTest::newRow("2 root edit") << CBkAddFolderDlg::kRootEdit << false << "Edit Carpet" << false << false;
    }
    // Where the box is shown it starts ticked and is clicked once, so true goes in and false comes
    // out. In the root edit nothing is clicked and false stays false.
    void modes() {
        QFETCH(unsigned, mode);
        QFETCH(bool, subFoldersIn);
        QFETCH(QString, caption);
        QFETCH(bool, boxShown);
        QFETCH(bool, subFoldersOut);
        CBkAddFolderDlg dialog(mode, "/home/ana/Docs", subFoldersIn, nullptr);
        QCOMPARE(dialog.windowTitle(), caption);
        QCOMPARE(dialog.PathEdit()->text(), QString("/home/ana/Docs"));
        QCOMPARE(dialog.SubFolderBox()->isChecked(), subFoldersIn);
        QTimer::singleShot(0, &dialog, [&] {
            // Checked from the timer because before exec() the dialog is not on screen and
            // isVisible() would be false in every mode.
            QCOMPARE(dialog.SubFolderBox()->isVisible(), boxShown);
            QCOMPARE(dialog.SubFolderBox()->isEnabled(), boxShown);
            if (boxShown)
                dialog.SubFolderBox()->click();
            // Only the outer spaces are dropped; the one inside "Fotos 2024" has to survive.
            dialog.PathEdit()->setText("  /home/ana/Fotos 2024  ");
            dialog.accept();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(dialog.Path()), QString("/home/ana/Fotos 2024"));
        QCOMPARE(dialog.SubFolders(), subFoldersOut);
    }

    void emptyPathIsRefusedAndTheDialogStays() {
        CBkAddFolderDlg dialog(CBkAddFolderDlg::kWizardAdd, "", true, nullptr);
        // Must exist before exec(), since accept() brings up the warning from inside the dialog's
        // loop.
        testsupport::BoxAnswers boxes;
        bool stayed = false;
        QTimer::singleShot(0, &dialog, [&] {
            // Spaces alone count as empty, because the path is trimmed before it is tested.
            dialog.PathEdit()->setText("   ");
            dialog.accept();
            // Read between accept() and reject(): had the path been taken, the dialog would
            // already be hidden here. The reject() that follows is what ends exec().
            stayed = dialog.isVisible();
            dialog.reject();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(stayed);
        QCOMPARE(boxes.Texts(), QStringList{"Enter folder path"});
        QCOMPARE(boxes.SeenBoxes().front().caption, QString("QuentoBackup"));
        QCOMPARE(boxes.SeenBoxes().front().icon, QMessageBox::Warning);
    }

    void cancelKeepsWhatWasGiven() {
        CBkAddFolderDlg dialog(CBkAddFolderDlg::kWizardEdit, "/srv/datos/", false, nullptr);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.PathEdit()->setText("/otra");
            dialog.SubFolderBox()->setChecked(true);
            dialog.reject();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // The original path returns with its trailing slash, and the flag stays false although the
        // box was ticked: the edits are read only on accept.
        QCOMPARE(QString::fromStdString(dialog.Path()), QString("/srv/datos/"));
        QVERIFY(!dialog.SubFolders());
    }

    void browseReplacesThePathWithTheChosenFolder() {
        testsupport::TempDir temp;
        // Written for the sake of its folders, so that Fotos and Fotos/2024 exist for the picker.
        temp.WriteFile("Fotos/2024/a.jpg", "x");
        CBkAddFolderDlg dialog(CBkAddFolderDlg::kWizardAdd, temp / "Fotos", true, nullptr);
        QString caption, startedAt;
        // Set up before Browse(), which does not return until the picker is closed. Capturing by
        // reference works because the picker runs while these locals are alive.
        OnFolderDialog([&](QFileDialog* picker) {
            caption = picker->windowTitle();
            startedAt = picker->directory().absolutePath();
            // The name is relative to the folder the picker opened in, so "2024" means Fotos/2024.
            QTest::keyClicks(picker->findChild<QLineEdit*>("fileNameEdit"), "2024");
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is virtual and still runs the picker's own version.
            static_cast<QDialog*>(picker)->accept();
        });
        dialog.Browse();
        QCOMPARE(caption, QString("Seleccionar Ubic Carpet"));
        QCOMPARE(startedAt, QString::fromStdString(temp / "Fotos"));
        // The chosen folder is written into the field with a slash at its end.
        QCOMPARE(dialog.PathEdit()->text(), QString::fromStdString(temp / "Fotos/2024/"));

        // A cancelled picker must leave the path from the first round alone.
        OnFolderDialog([](QFileDialog* picker) { picker->reject(); });
        dialog.Browse();
        QCOMPARE(dialog.PathEdit()->text(), QString::fromStdString(temp / "Fotos/2024/"));
    }

private:
    // Acts on the folder picker once it runs modally; `act` ends it.
    static void OnFolderDialog(std::function<void(QFileDialog*)> act) {
        // The handler is copied into the lambda because it runs after this function has returned.
        // A dialog of another kind is rejected, so that Browse() comes back and the test fails on
        // its comparisons instead of hanging.
        testsupport::WhenDialogShows([act](QDialog* dialog) {
            if (auto* picker = qobject_cast<QFileDialog*>(dialog))
                act(picker);
            else
                dialog->reject();
        });
    }
};

QB_QTEST_MAIN(TestAddFolderDlg)
#include "TestAddFolderDlg.moc"
