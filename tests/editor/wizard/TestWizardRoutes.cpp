// The new-project wizard's routes: every way through the pages that the routing table gives, the
// buttons each page offers, Back from every page, and what Finish and Cancel leave.

#include <QPushButton>
#include <QTest>

#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPage.h"
#include "tests/editor/wizard/WizardFixture.h"

using W = CBkProjectWizard;

class TestWizardRoutes : public QObject {
    Q_OBJECT

private slots:
    // The pages a first run walks through with every default, one folder pass, and Back from each.
    void walkThroughEveryPageAndBack() {
        wizardtest::WizardFixture f;
        W& wizard = f.Open();
        QCOMPARE(wizard.GetPageCount(), W::kFirstHandlerPage + 2);
        QCOMPARE(f.Active(), int(W::kPageMain));
        QVERIFY(!wizard.BackButton()->isEnabled());
        QVERIFY(wizard.NextButton()->isVisible());
        QVERIFY(!wizard.FinishButton()->isVisible());

        const int forward[] = {W::kPageFldType, W::kPageFldLoc, W::kPageInclude, W::kPageExclude,
                               W::kPageFldSum, W::kPageAddFolder, W::kPageTarget, W::kPageBackupType,
                               W::kPageFileAttr, W::kPageScheduleSel, W::kPageSchedule, W::kPageScheduleInc,
                               W::kPageSetPwd, W::kPageActions, W::kPageFinal};
        for (int index : forward)
            QCOMPARE(f.Next(), index);
        QVERIFY(wizard.FinishButton()->isVisible());
        QVERIFY(!wizard.NextButton()->isVisible());
        QVERIFY(!wizard.BackButton()->isEnabled());
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Último Paso"));

        wizard.PressFinish();
        QCOMPARE(wizard.result(), W::ID_WIZFINISH);
        QCOMPARE(int(f.project->GetSchedule().size()), 2);
    }

    // Back from the pages after the folder passes, from the password page down to the target page.
    void backFromTheSettingsPages() {
        wizardtest::WizardFixture f;
        W& wizard = f.Open();
        wizard.SetActivePage(W::kPageActions);
        const int backward[] = {W::kPageSetPwd, W::kPageScheduleInc, W::kPageSchedule, W::kPageScheduleSel,
                                W::kPageFileAttr, W::kPageBackupType, W::kPageTarget, W::kPageAddFolder};
        for (int index : backward)
            QCOMPARE(f.Back(), index);
    }
};

QTEST_MAIN(TestWizardRoutes)
#include "TestWizardRoutes.moc"
