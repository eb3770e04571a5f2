/*
 * Draws the project editor's dialogs and pages with fixed sample values, either offscreen or on
 * the desktop. Both public functions run the same sequence and differ only in the function that
 * takes each picture. The schedule and action dialogs are windows already and are drawn as they
 * are. The target and option pages are widgets without a window, so a small frame puts each into
 * one first. A failed picture makes the result false but does not stop the sequence.
 */
#include "tests/shell/screenshots/EditorPageShots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include <functional>

#include "editor/pages/CProjectActionsDialog.h"
#include "editor/pages/CPropBkActions.h"
#include "editor/pages/CPropBkOptions.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/pages/CScheduleEditDialog.h"
#include "gui/widgets/ControlId.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/shell/screenshots/DesktopShots.h"
#include "tests/shell/screenshots/OffscreenShots.h"
#include "tests/support/TempDir.h"

namespace screenshots {

namespace {

using ShootPage = std::function<bool(QWidget*, const QString&, const char*)>;

// A page as a host shows it: inside a group box, in a window of the host's width.
struct PageFrame {
    // Adding the page to the layout gives it to the group box, and the group box goes to the
    // window, so destroying the frame deletes the page; callers make it with new and must not
    // delete it. The height is taken from the size hint only once everything is laid out. Callers
    // set the page's fields before making the frame, so the values are in place when Show runs at
    // the end.
    PageFrame(CPropBkShape* page, const QString& caption, int width) {
        window.setWindowTitle(caption);
        auto* group = new QGroupBox(caption);
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(page);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(group);
        window.resize(width, window.sizeHint().height());
        CPropBkShape::Show(page);
    }
    QDialog window;
};

// Fills the fields for every kind at once, so that one sample serves the weekly, yearly and
// chosen-day pictures and only `kind` differs between them.
CScheduleEditDialog::Values SampleSchedule(int kind) {
    CScheduleEditDialog::Values values;
    values.kind = kind;
    values.weekdays[0] = values.weekdays[2] = values.weekdays[4] = true;
    values.dayIndex = 24;
    values.monthIndex = 11;
    values.time = platform::Time::FromLocal(2026, 12, 13, 22, 15);
    values.date = platform::Time::FromLocal(2026, 12, 24, 22, 15);
    values.enabled = true;
    return values;
}

CBkProjectActions SampleActions() {
    CBkProjectActions actions;
    actions.bOnCompleteMsg = true;
    actions.sNotifyEMail = "ana@example.org";
    return actions;
}

bool DrawEditorPages(const QString& folder, const ShootPage& shoot) {
    testsupport::TempDir dir;
    bool ok = true;

    CScheduleEditDialog weekly("Añadir nuevo horario", SampleSchedule(CScheduleEditDialog::kWeekly), nullptr);
    ok &= shoot(&weekly, folder, "schedule-weekly");
    weekly.close();
    CScheduleEditDialog yearly("Editar Horario", SampleSchedule(CScheduleEditDialog::kYearly), nullptr);
    ok &= shoot(&yearly, folder, "schedule-yearly");
    yearly.close();
    CScheduleEditDialog onDate("Editar Horario", SampleSchedule(CScheduleEditDialog::kChosenDay), nullptr);
    ok &= shoot(&onDate, folder, "schedule-chosen-day");
    onDate.close();

    CProjectActionsDialog actions(SampleActions(), nullptr);
    ok &= shoot(&actions, folder, "project-actions");
    actions.close();

    // Declared outside the loop below because each target page is given its address: the
    // configuration has to outlive them.
    CZkBkConfig config(dir / "QuentoBackup.ini");
    config.BackupFolder = "/home/ana/.local/share/QuentoBackup/Backup/";
    config.bEnableAutoDetectDrives = 0;
    config.DiskDrives = {{"/media/ana/USB-DATOS", platform::DriveType::Removable, 16000000000, 1, 1, 0},
                         {"/dev/sr0", platform::DriveType::CdRom, 0, 1, 1, 0},
                         {"/mnt/red", platform::DriveType::Remote, 0, 1, 1, 0}};
    // Indexed by the same number that is cast to TargetType, so the order here has to follow the
    // enum's values: kind 1 is drawn as TargetType 1 and saved under "target-backup-folder".
    // Another type needs a name here and a higher loop bound.
    const char* const targetNames[3] = {"target-removable", "target-backup-folder", "target-folder"};
    for (int kind = 0; kind < 3; ++kind) {
        auto* page = new CPropBkTarget(&config);
        page->Target.iTargetType = static_cast<projects::TargetType>(kind);
        // Drive and folder are both filled whatever the type, so the three pages differ only in
        // the type chosen.
        page->Target.drive = config.DiskDrives[0];
        page->Target.sFolder = "/mnt/red/copias/ana/";
        // The frame ends with each pass of the loop and takes its page with it, so the next pass
        // starts with a new one.
        PageFrame frame(page, QStringLiteral(" Destino del Backup "), 460);
        ok &= shoot(&frame.window, folder, targetNames[kind]);
        frame.window.close();
    }

    auto* options = new CPropBkOptions;
    options->uFileOptions = 0x226;
    options->bEnableLocked = true;
    PageFrame optionsFrame(options, QStringLiteral(" Atributos de Archivo "), 460);
    ok &= shoot(&optionsFrame.window, folder, "options-project");
    optionsFrame.window.close();

    auto* wizardOptions = new CPropBkFileOptions(nullptr, 2);
    wizardOptions->uFileOptions = 0x10A;
    PageFrame wizardFrame(wizardOptions, QStringLiteral("Atributos de Archivo"), 460);
    ok &= shoot(&wizardFrame.window, folder, "options-wizard");
    wizardFrame.window.close();
    return ok;
}

}  // namespace

bool RenderEditorPages(const QString& folder) {
    return DrawEditorPages(folder, RenderWindow);
}

// These windows have not been shown yet. ShootWindow alone would only wait for them to appear and
// give up after its 10 seconds, so the variant that shows them first is passed.
bool ShootEditorPages(const QString& folder) {
    return DrawEditorPages(folder, ShowAndShootWindow);
}

}  // namespace screenshots
