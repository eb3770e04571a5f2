// The actions page and its dialog on the golden project's actions: what a save takes, the
// commands passing through, the notification address checked, and OK and Cancel of the dialog.

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "editor/pages/CProjectActionsDialog.h"
#include "editor/pages/CPropBkActions.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/editor/pages/GoldenProject.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"

using windowtest::FindById;

// Every case builds its own golden project, copies its Actions into a page or a dialog, works the
// controls by their ids and compares the record that comes back. The page works on its public
// Actions member: the case fills it, CPropBkShape::Show puts it on the controls, and
// SaveData(true) takes the controls back into it and tells whether they were accepted. The dialog
// gets the record in its constructor and gives its result through Actions() after accept or
// reject.
class TestPropBkActions : public QObject {
    Q_OBJECT

private slots:
    void unchangedSaveWritesTheSameBytes() {
        pagetest::GoldenProject golden;
        QVERIFY(golden.loaded);
        CPropBkActions page;
        page.Actions = golden.project->Actions;
        CPropBkShape::Show(&page);
        QVERIFY(FindById<QCheckBox>(&page, CPropBkActions::kCompleteMail)->isChecked());
        QVERIFY(!FindById<QCheckBox>(&page, CPropBkActions::kErrorMail)->isChecked());
        // The page hides this check, so a user cannot see or change the command behind it; the
        // save still has to carry such fields through untouched.
        QVERIFY(!FindById<QCheckBox>(&page, CPropBkActions::kRunBefore)->isVisible());
        QVERIFY(page.SaveData(true));
        // Compared before the record is assigned back: after the next line both sides would hold
        // the same value and the check would prove nothing.
        QVERIFY(page.Actions == golden.project->Actions);
        golden.project->Actions = page.Actions;
        QCOMPARE(golden.SavedFile(), golden.unchanged);
    }

    // The address as typed: stored trimmed, empty allowed, refused when it cannot be an address.
    void notifyAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "luis@example.org" << true << "luis@example.org";
        QTest::newRow("blanks around") << "  luis@example.org " << true << "luis@example.org";
        // Blanks alone trim down to an empty address, which is accepted and stored as "".
        QTest::newRow("empty") << "   " << true << "";
        // In the refused rows the stored column is only a filler: the case compares the whole
        // record with the golden one instead.
        QTest::newRow("no at") << "luis.example.org" << false << "";
        QTest::newRow("nothing before the at") << "@example.org" << false << "";
        QTest::newRow("nothing after the at") << "luis@" << false << "";
        QTest::newRow("blank inside") << "luis @example.org" << false << "";
        // The part before the break is a good address, so looking for text on both sides of the at
        // is not enough. A line break ends a mail header, and the rest would then stand as a
        // header of its own.
        QTest::newRow("line feed") << "luis@example.org\nBcc: x@y.z" << false << "";
        QTest::newRow("carriage return") << "luis@example.org\rBcc: x@y.z" << false << "";
        QTest::newRow("tab") << "luis@exam\tple.org" << false << "";
    }
    void notifyAddress() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        pagetest::GoldenProject golden;
        CPropBkActions page;
        page.Actions = golden.project->Actions;
        CPropBkShape::Show(&page);
        // A second change beside the address shows that a save takes all or nothing: an accepted
        // row must have bShutDown set, a refused one must leave the record equal to the golden
        // one.
        FindById<QCheckBox>(&page, CPropBkActions::kShutDown)->setChecked(true);
        FindById<QLineEdit>(&page, CPropBkActions::kNotifyAddress)->setText(typed);
        // Has to exist before the save, because a refusal shows its warning inside SaveData.
        testsupport::BoxAnswers boxes;
        QCOMPARE(page.SaveData(true), accepted);
        if (accepted) {
            QTEST(QString::fromStdString(page.Actions.sNotifyEMail), "stored");
            QVERIFY(page.Actions.bShutDown);
            QVERIFY(boxes.SeenBoxes().empty());
        } else {
            QVERIFY(page.Actions == golden.project->Actions);
            QCOMPARE(boxes.Texts().size(), 1);
            QVERIFY(boxes.Texts().front().startsWith(QString::fromUtf8("Dirección de email no válida!\nLa dirección de email")));
            QCOMPARE(boxes.SeenBoxes().front().icon, QMessageBox::Warning);
        }
    }

    // OK takes every check and keeps the commands; a refusal keeps the dialog open; Cancel keeps
    // the opener's record.
    void dialogOkAndCancel() {
        pagetest::GoldenProject golden;
        const CBkProjectActions original = golden.project->Actions;
        // Passed to the dialog by address, so it is declared outside the inner block and outlives
        // it. The second dialog below is opened without an account.
        CZkBkNotifyAccount account;
        account.sSmtpServer = "smtp.example.org";
        account.sAdminEMail = "admin@example.org";
        account.sEMailAddr = "backup@example.org";
        {
            CProjectActionsDialog dialog(original, nullptr, &account);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), QString("Acciones del Proyecto"));
            // A click flips a check, so the expected record depends on the golden start: error
            // mail goes from off to on, warning message and complete mail from on to off.
            for (int id : {CPropBkActions::kErrorMail, CPropBkActions::kWarningMessage, CPropBkActions::kCompleteMail})
                FindById<QCheckBox>(&dialog, id)->click();
            FindById<QLineEdit>(&dialog, CPropBkActions::kNotifyAddress)->setText("sin arroba");
            testsupport::BoxAnswers boxes;
            dialog.accept();
            QVERIFY(dialog.isVisible());
            QCOMPARE(boxes.Texts().size(), 1);
            FindById<QLineEdit>(&dialog, CPropBkActions::kNotifyAddress)->setText("admin@example.org");
            // The three clicks were made before the refused accept; this one must still find them
            // in the controls.
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // Starts as a copy of the original, so a change to a field not named here fails the
            // comparison too.
            CBkProjectActions expected = original;
            expected.bOnErrorEMail = true;
            expected.bOnWarningMsg = false;
            expected.bOnCompleteEMail = false;
            expected.sNotifyEMail = "admin@example.org";
            QVERIFY(dialog.Actions() == expected);
            // The literal command shows that the golden record really holds one; equality alone
            // would also pass if both were empty.
            QCOMPARE(dialog.Actions().sCmdBefore, std::string("/usr/local/bin/mount-backup"));
            QVERIFY(dialog.Actions().bRunBefore && dialog.Actions().bWaitBefore);
        }
        CProjectActionsDialog dialog(original, nullptr);
        dialog.show();
        FindById<QCheckBox>(&dialog, CPropBkActions::kShutDown)->click();
        dialog.reject();
        QVERIFY(dialog.Actions() == original);
    }
};

QB_QTEST_MAIN(TestPropBkActions)
#include "TestPropBkActions.moc"
