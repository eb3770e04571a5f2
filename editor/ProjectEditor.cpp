/*
 * Opens the modal windows that edit or create a project, and turns damaged projects away first.
 * EditProject asks RefuseDamagedProject, then hands the caller's own copy and the commit to the
 * dialog; RunProjectWizard starts from a given project and returns what the wizard built. Of the
 * live configuration only the disk drives are assigned here, after Finish and under its lock.
 */
#include "editor/ProjectEditor.h"

#include <mutex>

#include "common/SpanishErrors.h"
#include "editor/window/CBkProjectDlg.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"

namespace editor {

bool RefuseDamagedProject(const CBkProject& project, QWidget* owner) {
    const platform::Status whole = projects::ProjectCommands::CheckReadWhole(project);
    // A whole project shows no box and gives false, which tells the caller to go on.
    if (whole)
        return false;
    // What the person mends: the file's text, or the file itself (missing, a link, a folder).
    const QString repair = project.SettingsFileUnread()
                               ? QStringLiteral("Ponga en su lugar el archivo project.cfg del proyecto (un archivo de "
                                                "texto, no un enlace ni una carpeta)")
                               : QStringLiteral("Corrija esa clave en el archivo (un archivo de texto)");
    gui::AskMessageBox(
        QMessageBox::Critical, QStringLiteral("Proyecto dañado"),
        QStringLiteral("El proyecto \"%1\" está dañado y no se puede abrir ni copiar:\n%2.\n\nSus backups tampoco se "
                       "ejecutan. %3 y vuelva a iniciar QuentoBackup, o borre el proyecto y créelo de nuevo.")
            .arg(QString::fromStdString(project.GetName()), QString::fromStdString(common::SpanishErrorText(whole.GetError())),
                 repair),
        QMessageBox::Ok, owner);
    return true;
}

bool EditProject(CBkProject& project, QWidget* owner, ProjectCommit commit) {
    if (RefuseDamagedProject(project, owner))
        return false;
    CBkProjectDlg dialog(project, owner, std::move(commit));
    // A placement stored for the dialog wins; only a dialog without one is placed over its owner.
    if (!dialog.HasStoredPlacement())
        gui::PlaceDialog(&dialog, owner);
    return dialog.exec() == QDialog::Accepted;
}

WizardResult RunProjectWizard(const CBkProject& start, CZkBkConfig& config, QWidget* owner, ProjectCommit commit) {
    CBkProjectWizard wizard(start, config, owner, std::move(commit));
    gui::PlaceDialog(&wizard, owner);
    if (wizard.exec() != CBkProjectWizard::ID_WIZFINISH)
        return {};
    // Held in a local object, so that the drives can be moved out of it while the project and the
    // two choices are still read for the return value.
    CBkWizResult result = wizard.Result();
    {
        // Runs copy the live configuration under this lock; the target page's detection wrote
        // only the wizard's copy until now.
        std::lock_guard lock(config.GetLock());
        config.DiskDrives = std::move(result.DiskDrives);
    }
    return {std::make_unique<CBkProject>(result.project), result.bEditAfter, result.bStartNow};
}

}  // namespace editor
