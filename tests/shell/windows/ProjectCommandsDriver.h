#pragma once
// The monitor's new and copy commands driven as a user goes through their windows: the name dialog,
// the new-project wizard and the project editor, each acted on once it shows. Header-only; needs a
// QApplication.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPropBkProject.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/wizard/CBkWizPropFinal.h"
#include "editor/wizard/CBkWizPropFldLoc.h"
#include "gui/widgets/CBkAddFolderDlg.h"
#include "editor/wizard/CBkWizPropScheduleSel.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkRootItem.h"
#include "shell/CProjectNameDialog.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/ModalAnswers.h"

namespace projectcommands {

// Types `name` into the name dialog that shows next and presses OK, then calls `then` (which may
// wait for the next window); without a name the dialog is cancelled. `shown` gets the proposal.
inline void NameNext(std::optional<QString> name, std::function<void()> then = {}, QString* shown = nullptr) {
    testsupport::WhenDialogShows([=](QDialog* dialog) {
        auto* naming = qobject_cast<CProjectNameDialog*>(dialog);
        QVERIFY(naming);
        if (shown)
            *shown = naming->NameEdit()->text();
        if (!name) {
            naming->reject();
            return;
        }
        naming->NameEdit()->setText(*name);
        windowtest::FindById<QPushButton>(naming, 1)->click();
        // A refused name keeps the dialog open: the test ends it.
        if (naming->isVisible())
            naming->reject();
        if (then)
            then();
    });
}

// Closes the project editor that shows next with OK or Cancel, after typing a description.
inline void EditNext(bool ok, const QString& description = {}) {
    testsupport::WhenDialogShows([=](QDialog* dialog) {
        auto* editor = qobject_cast<CBkProjectDlg*>(dialog);
        QVERIFY(editor);
        if (!description.isEmpty())
            windowtest::FindById<QLineEdit>(editor->CurrentPage(), CPropBkProject::kDescription)->setText(description);
        ok ? editor->accept() : editor->reject();
    });
}

// How the wizard that shows next is left.
enum class WizardEnd { CancelAtFirstPage, CancelAtFinalPage, Finish };

struct WizardChoices {
    WizardEnd end = WizardEnd::Finish;
    bool editAfter = false;
    bool startNow = false;
    std::string description;
    // A root folder (ending in "/") put into the wizard's project before Finish, all its files.
    std::string root;
    // Chosen on the target page; "En Disco Local" (the program's backup folder) otherwise, as the
    // page lets no one on without a target.
    std::optional<projects::TargetType> target;
    // "Habilitar Tarea Programada" on the schedule page.
    bool schedule = true;
};

// Goes through the wizard that shows next with Next on every page's defaults, then ends it as
// `choices` says and calls `then` after Finish. `flags` gets the new project's change-detection
// flags as the wizard got them.
inline void WizardNext(WizardChoices choices, std::function<void()> then = {}, uint32_t* flags = nullptr) {
    testsupport::WhenDialogShows([=](QDialog* dialog) {
        auto* wizard = qobject_cast<CBkProjectWizard*>(dialog);
        QVERIFY(wizard);
        if (flags)
            *flags = wizard->Result().project.uDetectChanges;
        if (choices.end == WizardEnd::CancelAtFirstPage) {
            wizard->CancelButton()->click();
            return;
        }
        for (int presses = 0; presses < 40 && wizard->GetActiveIndex() != CBkProjectWizard::kPageFinal; ++presses) {
            QWidget* page = wizard->GetActivePage();
            if (wizard->GetActiveIndex() == CBkProjectWizard::kPageTarget) {
                auto* kind = windowtest::FindById<QComboBox>(page, CPropBkTarget::kTargetKind);
                QVERIFY(kind);
                kind->setCurrentIndex(
                    kind->findData(static_cast<int>(choices.target.value_or(projects::TargetType::BackupFolder))));
            }
            if (wizard->GetActiveIndex() == CBkProjectWizard::kPageFldLoc && wizard->Pass().m_lstFolders.empty()) {
                // "Agregar" with the add-folder dialog, as the user types the folder.
                const QString folder = QString::fromStdString(choices.root.empty() ? QDir::tempPath().toStdString()
                                                                                   : choices.root);
                testsupport::WhenDialogShows([folder](QDialog* adding) {
                    windowtest::FindById<QLineEdit>(adding, CBkAddFolderDlg::kPath)->setText(folder);
                    adding->accept();
                });
                static_cast<CBkWizPropFldLoc*>(page)->OnAdd();
            }
            if (wizard->GetActiveIndex() == CBkProjectWizard::kPageScheduleSel)
                windowtest::FindById<QCheckBox>(page, CBkWizPropScheduleSel::kScheduleEnable)->setChecked(choices.schedule);
            wizard->PressNext();
        }
        if (wizard->GetActiveIndex() != CBkProjectWizard::kPageFinal) {
            wizard->CancelButton()->click();
            QFAIL(qPrintable(QStringLiteral("the wizard stayed on page %1").arg(wizard->GetActiveIndex())));
        }
        if (choices.end == WizardEnd::CancelAtFinalPage) {
            wizard->CancelButton()->click();
            return;
        }
        // The folder pass made the root on its summary page.
        if (wizard->Result().project.GetRootCount() == 0) {
            wizard->CancelButton()->click();
            QFAIL("the folder pass made no root");
        }
        QWidget* page = wizard->GetActivePage();
        windowtest::FindById<QLineEdit>(page, CBkWizPropFinal::kDescription)->setText(QString::fromStdString(choices.description));
        windowtest::FindById<QCheckBox>(page, CBkWizPropFinal::kEditAfter)->setChecked(choices.editAfter);
        windowtest::FindById<QCheckBox>(page, CBkWizPropFinal::kStartNow)->setChecked(choices.startNow);
        wizard->FinishButton()->click();
        if (then)
            then();
    });
}

}  // namespace projectcommands
