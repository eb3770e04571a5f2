/*
 * Takes pictures of the project wizard's pages and of its add-folder dialog, in a temporary home.
 * One table names the pictures, and one loop walks it: each row gets a fresh project and wizard,
 * runs its setup if it has one, switches to its page and goes to the shoot function. The two entry
 * points differ only in the function they pass, so offscreen and desktop pictures come from the
 * same states.
 */
#include "tests/shell/screenshots/WizardShots.h"

#include <functional>
#include <string>

#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPage.h"
#include "gui/widgets/CBkAddFolderDlg.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "tests/shell/screenshots/DesktopShots.h"
#include "tests/shell/screenshots/OffscreenShots.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace screenshots {

namespace {

using ShootWizardPage = std::function<bool(QWidget*, const QString&, const char*)>;
using W = CBkProjectWizard;

// One picture: the page shown after `setup` arranged the wizard (the state a user would have
// reached by then).
struct WizardShot {
    const char* name;
    int page;
    // May be empty, for pages that need no state arranged; the loop tests it first, because
    // calling an empty std::function throws.
    std::function<void(W&)> setup;
};

const WizardShot kShots[] = {
    {"wizard-main", W::kPageMain, {}},
    {"wizard-template", W::kPageFldType, {}},
    {"wizard-folders", W::kPageFldLoc,
     [](W& wizard) {
         wizard.Pass().m_nWizMode = W::kModeCustom;
         wizard.Pass().m_lstFolders = {{"/home/ana/Documentos", true}, {"/home/ana/Fotos/2026", false}};
     }},
    {"wizard-include", W::kPageInclude,
     [](W& w) {
         w.Pass().m_nWizMode = W::kModeTemplate;
         w.Pass().m_nTypeId = W::kGroupIdBase;  // the registered types: the home has no templates
         w.Pass().m_iIncludeMethod = 0;
     }},
    {"wizard-exclude", W::kPageExclude,
     [](W& w) {
         w.Pass().m_nWizMode = W::kModeCustom;
         w.Pass().m_nTypeId = 2;
         w.Pass().m_CustomFolder.ExcludeList.Add({"Temporary file", "*.tmp", "", 0});
         w.Pass().m_CustomFolder.ExcludeList.Add({"Backup copy", "*.~bak", "", 0});
     }},
    {"wizard-summary", W::kPageFldSum,
     [](W& w) {
         w.Pass().m_nWizMode = W::kModeCustom;
         w.Pass().m_lstFolders = {{"/home/ana/Documentos", true}, {"/home/ana/Fotos/2024/", false}};
     }},
    {"wizard-more-folders", W::kPageAddFolder, {}},
    {"wizard-mail", W::kFirstHandlerPage, {}},
    {"wizard-shell", W::kFirstHandlerPage + 1, {}},
    {"wizard-target", W::kPageTarget, {}},
    {"wizard-backup-type", W::kPageBackupType, {}},
    {"wizard-file-options", W::kPageFileAttr, {}},
    {"wizard-schedule-choice", W::kPageScheduleSel, {}},
    {"wizard-schedule-full", W::kPageSchedule, {}},
    {"wizard-schedule-incremental", W::kPageScheduleInc, {}},
    {"wizard-password", W::kPageSetPwd, {}},
    {"wizard-actions", W::kPageActions, {}},
    {"wizard-final", W::kPageFinal, {}},
};

bool DrawWizardPages(const QString& folder, const ShootWizardPage& shoot) {
    // Declared first so that it is destroyed last, after the guard, config and dialog that were
    // given paths inside it.
    testsupport::TempDir dir;
    testsupport::EnvGuard env("QUENTOBACKUP_HOME", dir / "home");
    env.Set("HOME", dir / "user");
    CZkBkConfig config(dir / "home/QuentoBackup.ini");
    config.bEnableAutoDetectDrives = 0;
    // A few templates for the template page's rows.
    const char* const templates[][2] = {{"General.fsh", "General"}, {"Documents.fsh", "Documentos"},
                                        {"Pictures.fsh", "Imágenes"}};
    for (const auto& [file, description] : templates)
        dir.WriteFile(std::string("home/Plugin/") + file,
                      std::string("[Main]\nDescription=") + description +
                          "\nBkPath=<MYDOCS>\niIncludeMethod=0\n\n[IncFileTypesList]\nSize=1\n"
                          "Item_0=Text;*.txt;;38\n");
    // Has to follow the loop that writes the .fsh files, or the types would be loaded without
    // them.
    config.LoadProjectTypes();
    bool ok = true;
    for (const WizardShot& shot : kShots) {
        // A new project and wizard per row keep one row's setup, such as its folder list, out of
        // the next picture; the config is shared by all rows.
        CBkProject project(dir / "home/Projects/Documentos");
        W wizard(project, config, nullptr);
        if (shot.setup)
            shot.setup(wizard);
        // Comes after setup, so that whatever the page reads on activation is already in place.
        wizard.SetActivePage(shot.page);
        // &= does not short-circuit: if the second picture fails, ok stays false but the remaining
        // rows are still drawn.
        ok &= shoot(&wizard, folder, shot.name);
        wizard.close();
    }
    // A dialog of its own and not a wizard page, so it has no row in the table; its folder lies
    // under the HOME set above.
    CBkAddFolderDlg addFolder(CBkAddFolderDlg::kWizardAdd, dir / "user/Documentos/", true, nullptr);
    ok &= shoot(&addFolder, folder, "wizard-add-folder");
    return ok;
}

}  // namespace

bool RenderWizardPages(const QString& folder) {
    return DrawWizardPages(folder, RenderWindow);
}

bool ShootWizardPages(const QString& folder) {
    return DrawWizardPages(folder, ShowAndShootWindow);
}

}  // namespace screenshots
