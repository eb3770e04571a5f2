#pragma once
// The new-project wizard on a program home and a home folder of the test's own: a configuration
// (not loaded: no templates unless a test adds them), a new project in the home's Projects folder
// that is never saved, the wizard that builds from it, and the wizard driven as a user presses its
// buttons. Header-only.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "common/ScrambleKey.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPage.h"
#include "editor/wizard/CBkWizPropAddFolder.h"
#include "editor/wizard/CBkWizPropExclude.h"
#include "editor/wizard/CBkWizPropFldLoc.h"
#include "editor/wizard/CBkWizPropFldSum.h"
#include "editor/wizard/CBkWizPropFldType.h"
#include "editor/wizard/CBkWizPropInclude.h"
#include "editor/wizard/CBkWizPropSchedule.h"
#include "editor/wizard/CBkWizPropTarget.h"
#include "gui/widgets/CBkAddFolderDlg.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TempDir.h"

namespace wizardtest {

// The texts of the message boxes the add-folder dialogs of TypeFolderNext showed (refusals, and
// warnings for folders that do not exist now), each answered with OK.
inline QStringList& FolderDialogBoxes() {
    static QStringList texts;
    return texts;
}

// The next add-folder dialog gets `path` typed (and the sub-folder box set) and OK pressed; what
// it offered first is kept in `offered`.
// `refusedKept` (when given) gets what the dialog still holds after it refused the folder.
inline void TypeFolderNext(const QString& path, bool subFolders = true, QString* offered = nullptr,
                           QString* refusedKept = nullptr) {
    testsupport::WhenDialogShows([=](QDialog* dialog) {
        auto* add = qobject_cast<CBkAddFolderDlg*>(dialog);
        if (!add) {
            dialog->reject();
            return;
        }
        if (offered)
            *offered = add->PathEdit()->text();
        add->PathEdit()->setText(path);
        add->SubFolderBox()->setChecked(subFolders);
        {
            testsupport::BoxAnswers answers;
            add->accept();
            FolderDialogBoxes() << answers.Texts();
        }
        // Refused: the dialog stays open with what was typed, and the person gives up.
        if (add->isVisible()) {
            if (refusedKept)
                *refusedKept = add->PathEdit()->text();
            add->reject();
        }
    });
}

// The wizard's page of the class `Page`; null when it has none.
template <class Page>
Page* PageOf(const CBkProjectWizard& wizard) {
    for (int index = 0; index < wizard.GetPageCount(); ++index) {
        if (auto* page = qobject_cast<Page*>(wizard.GetPage(index)))
            return page;
    }
    return nullptr;
}

struct WizardFixture {
    WizardFixture()
        : env("QUENTOBACKUP_HOME", dir / "home"), config(dir / "home/QuentoBackup.ini"),
          start(dir / "home/Projects/Nuevo") {
        env.Set("HOME", dir / "user");
        env.Set("XDG_CONFIG_HOME", "");
        env.Set("XDG_DATA_HOME", "");
        ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
    }
    ~WizardFixture() {
        wizard.reset();
        ScrambleKey::SetCurrent({});
    }

    // Writes a template into the program home's Plugin folder and reads the configuration's
    // templates again (the wizard takes them when it opens). `includeTypes` are "description;mask"
    // items of its include list, `excludeTypes` of its exclude list.
    std::string AddTemplate(const std::string& file, const std::string& description, const std::string& bkPath,
                            int includeMethod, const std::vector<std::string>& includeTypes,
                            const std::vector<std::string>& excludeTypes = {}) {
        std::string text = "[Main]\nDescription=" + description + "\nBkPath=" + bkPath +
                           "\nbRecursive=1\niIncludeMethod=" + std::to_string(includeMethod) + "\n";
        const auto list = [&text](const char* section, const std::vector<std::string>& types) {
            text += std::string("\n[") + section + "]\nSize=" + std::to_string(types.size()) + "\n";
            for (size_t i = 0; i < types.size(); ++i)
                text += "Item_" + std::to_string(i) + "=" + types[i] + ";;38\n";
        };
        list("IncFileTypesList", includeTypes);
        list("ExcFileTypesList", excludeTypes);
        const std::string path = dir.WriteFile("home/Plugin/" + file, text);
        config.LoadProjectTypes();
        return path;
    }

    CBkProjectWizard& Open() {
        wizard = std::make_unique<CBkProjectWizard>(start, config, nullptr);
        wizard->show();
        return *wizard;
    }

    // The project the wizard builds once it is open; before, the project it will start from.
    CBkProject& Project() { return wizard ? wizard->Project() : start; }

    int Active() const { return wizard->GetActiveIndex(); }
    // Presses Next (Back) and gives the page shown then.
    int Next() {
        wizard->PressNext();
        return Active();
    }
    int Back() {
        wizard->PressBack();
        return Active();
    }
    // Chooses the template page's row with the text; false when there is no such row.
    bool ChooseRow(const QString& text) {
        QTreeWidget* list = wizardtest::PageOf<CBkWizPropFldType>(*wizard)->List();
        const QList<QTreeWidgetItem*> rows = list->findItems(text, Qt::MatchExactly);
        if (rows.size() != 1)
            return false;
        list->setCurrentItem(rows.front());
        return true;
    }
    // Adds a folder on the folder page as a user types it.
    void AddFolder(const QString& path, bool subFolders = true) {
        TypeFolderNext(path, subFolders);
        wizardtest::PageOf<CBkWizPropFldLoc>(*wizard)->OnAdd();
    }
    // Chooses the target page's kind as a user does, on the page shown now: for a removable drive
    // `where` is the drive chosen in the list (none chosen when empty), for a folder of the user's
    // own the folder typed.
    void ChooseTarget(projects::TargetType kind, const QString& where = {}) {
        QWidget* page = wizardtest::PageOf<CBkWizPropTarget>(*wizard);
        auto* kinds = windowtest::FindById<QComboBox>(page, CPropBkTarget::kTargetKind);
        kinds->setCurrentIndex(kinds->findData(static_cast<int>(kind)));
        if (kind == projects::TargetType::RemovableDrive && !where.isEmpty()) {
            auto* drives = windowtest::FindById<QComboBox>(page, CPropBkTarget::kDrive);
            const int index = drives->findData(where);
            QVERIFY2(index >= 0, qPrintable(where));
            drives->setCurrentIndex(index);
            emit drives->activated(index);
        } else if (kind == projects::TargetType::OtherFolder) {
            windowtest::FindById<QLineEdit>(page, CPropBkTarget::kFolder)->setText(where);
        }
    }
    // Presses Next until `index` shows; false when a press leaves the page or passes it by.
    bool NextTo(int index) {
        for (int steps = 0; steps < 40 && Active() != index; ++steps) {
            const int before = Active();
            if (Next() == before)
                return false;
        }
        return Active() == index;
    }

    testsupport::TempDir dir;
    testsupport::EnvGuard env;
    CZkBkConfig config;
    // What the caller hands the wizard: a named project with its defaults.
    CBkProject start;
    std::unique_ptr<CBkProjectWizard> wizard;
};

}  // namespace wizardtest
