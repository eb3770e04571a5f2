// Every kind of value a person types (password, root, target folder, file-type text and exact file
// name, project name, date, mail server, sender and recipient, folder setting, description,
// template description, log limit), fed to each window that takes it: the project editor, the
// wizard and the settings, typed key by key and pasted from the clipboard. Each is refused on its
// page with a Spanish message that names the value, or comes back exactly after the save and a
// load of what was saved.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimeEdit>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "common/ScrambleKey.h"
#include "editor/pages/CPropBkActions.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/pages/CScheduleEditDialog.h"
#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPasswordDialog.h"
#include "editor/window/CPropBkProject.h"
#include "editor/window/ScheduleItemValues.h"
#include "editor/wizard/CBkWizPropActions.h"
#include "editor/wizard/CBkWizPropFinal.h"
#include "editor/wizard/CBkWizPropSetPwd.h"
#include "editor/wizard/CBkWizScheduleTimePage.h"
#include "gui/filetypes/CFileTypeEditDialog.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/filetypes/CBkProjectTemplate.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CBkScheduleItem.h"
#include "shell/CProjectNameDialog.h"
#include "shell/settings/CExtCDWriterPropPage.h"
#include "shell/settings/CFileTypesListPropPage.h"
#include "shell/settings/CMainCfgPropPage.h"
#include "shell/settings/CNotityPropPage.h"
#include "tests/editor/wizard/WizardFixture.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using windowtest::FindById;

namespace {

namespace fs = std::filesystem;

// What became of a typed value: refused (with what the person was told), or what a load of the
// saved file gives back.
struct Outcome {
    // Also true when a feeder's own set-up, save or reload reports a failure. The told text then
    // holds that reason, so a row that expects a refusal still fails on the wording.
    bool refused = false;
    // The texts of the message boxes joined with line breaks, or the error of a failed step; empty
    // when the value was kept.
    QString told;
    // Filled only when the value was kept, and read from a freshly loaded object rather than from
    // the one that was edited.
    QString back;
};

// How a row's value reaches its field: typed key by key, or pasted from the clipboard (a line
// copied from a text file or a password manager comes with its line break).
enum class Entry { Typed, Pasted };

// One value shared by all feeders, so that they need no extra parameter. The test sets it for each
// row before it calls the feeder, and Enter reads it.
Entry& RowEntry() {
    static Entry entry = Entry::Typed;
    return entry;
}

// Puts `text` into the field (a line edit, or a time edit's text) over what it held, as the row's
// entry says.
void Enter(QWidget* edit, const QString& text) {
    // In the active window with the focus, as a person types: a chooser leaves a field with the
    // focus alone while its list follows the typing.
    edit->window()->activateWindow();
    (void)QTest::qWaitForWindowActive(edit->window());
    edit->setFocus();
    // A line edit's text is selected, to be replaced; a time is typed field by field from its
    // first (as after a click on the hours), pasted over the whole.
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
    else if (auto* time = qobject_cast<QDateTimeEdit*>(edit); time && RowEntry() == Entry::Typed)
        time->setSelectedSection(time->sectionAt(0));
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(edit))
        spin->selectAll();
    // The text goes through the clipboard and Ctrl+V, so the field's own handling of a paste, line
    // breaks included, is part of what is tested.
    if (RowEntry() == Entry::Pasted) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else if (text.isEmpty()) {
        // Without a key press an empty value would leave the old text in the field; Delete removes
        // the selection made above.
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        // Key by key; a letter beyond ASCII ("ñ") comes as a key with its text, as a Spanish
        // keyboard gives it (QTest::keyClicks knows ASCII keys only).
        for (const QChar c : text) {
            // For "año" the letters "a" and "o" go through keyClicks, while "ñ" (0xF1, above 0x7F)
            // is sent as an unknown key that carries its text.
            if (c.unicode() < 0x80)
                QTest::keyClicks(edit, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// "@TMP@" in a typed value stands for the row's temporary folder.
QString InDir(const QString& typed, const testsupport::TempDir& dir) {
    // Works on a copy, because QString::replace changes the string in place and the typed value is
    // const. A value without the mark comes back unchanged.
    return QString(typed).replace(QStringLiteral("@TMP@"), QString::fromStdString(dir.Path()));
}

// A saved project in the folder, reloaded.
std::unique_ptr<CBkProject> Reloaded(const std::string& folder) {
    // A new object on the same folder, so what is read afterwards comes from the files and not
    // from the memory of the project that was saved. A failed load gives null.
    auto project = std::make_unique<CBkProject>(folder);
    if (!project->Load())
        return nullptr;
    return project;
}

// The save step handed to the editor window: it turns the project's yes or no into a status that
// carries the project's error, or an empty one on success.
platform::Status SaveProject(CBkProject& project) {
    if (!project.Save())
        return project.GetError();
    return {};
}

using Feeder = std::function<Outcome(const QString& typed, testsupport::TempDir& dir)>;

// The project editor on a saved project, its project page changed by `type`, OK with a save.
Outcome ThroughEditor(testsupport::TempDir& dir, const std::function<void(CPropBkProject&)>& type,
                      const std::function<QString(const CBkProject&)>& read) {
    const std::string folder = dir / "Projects/Fotos";
    {
        // Lives in its own block, so this first object is gone before the editor works on a second
        // one loaded from the same folder.
        CBkProject made(folder);
        made.Target.iTargetType = projects::TargetType::BackupFolder;
        if (!made.Save())
            return {true, QStringLiteral("fixture not saved"), {}};
    }
    std::unique_ptr<CBkProject> project = Reloaded(folder);
    // The editor works on the loaded project by reference, and its OK writes to disk through
    // SaveProject, which is why the result can be read with a fresh load.
    CBkProjectDlg editor(*project, nullptr, SaveProject);
    editor.show();
    // Relies on the editor opening on its project page: on another page the cast would give null,
    // and it is dereferenced at once.
    type(*qobject_cast<CPropBkProject*>(editor.CurrentPage()));
    // Has to exist before accept, since a refusal is told in a message box during that call.
    testsupport::BoxAnswers boxes;
    editor.accept();
    // A QDialog that accepts is hidden, so one that is still visible has turned the value down and
    // waits for a correction.
    if (editor.isVisible())
        return {true, boxes.Texts().join('\n'), {}};
    return {false, {}, read(*Reloaded(folder))};
}

// The wizard on a new project, shown at `page` and driven by `type`; Finish saves it.
Outcome ThroughWizard(const std::function<bool(wizardtest::WizardFixture&)>& type,
                      const std::function<QString(const CBkProject&)>& read) {
    // Brings its own temporary folder, so the wizard's feeders leave the row's folder parameter
    // unnamed and resolve "@TMP@" with the fixture's instead.
    wizardtest::WizardFixture f;
    testsupport::BoxAnswers boxes;
    // This list outlives a single row, so it is emptied first; otherwise a message from an earlier
    // row could satisfy the wording expected in this one.
    wizardtest::FolderDialogBoxes().clear();
    // What the wizard's pages and its add-folder dialogs told.
    const auto told = [&boxes] { return (wizardtest::FolderDialogBoxes() + boxes.Texts()).join('\n'); };
    CBkProjectWizard& wizard = f.Open();
    // The row's step returns false when its page would not let go of the value, which counts as a
    // refusal right here, before the remaining pages are walked.
    if (!type(f))
        return {true, told(), {}};
    // On to the final page with every default; the target, where the row did not choose one, is
    // the backup folder.
    for (int steps = 0; steps < 40 && f.Active() != CBkProjectWizard::kPageFinal; ++steps) {
        // This also passes over a target page the row has already left, since the walk starts from
        // wherever the row's step stopped.
        if (f.Active() == CBkProjectWizard::kPageTarget)
            f.ChooseTarget(projects::TargetType::BackupFolder);
        // Next returns the page that is active afterwards. The same number as before means that
        // the page refused to move on, so the walk ends; the limit of 40 steps ends a walk that
        // would go in circles.
        const int before = f.Active();
        if (f.Next() == before)
            return {true, told(), {}};
    }
    wizard.PressFinish();
    // Values on the final page are judged by Finish and not by Next, so their refusal shows only
    // here, as a wizard that stays open.
    if (wizard.isVisible())
        return {true, told(), {}};
    // Finish leaves the result in the fixture's project; this writes it out, so that the next step
    // has something to load.
    if (!f.Project().Save())
        return {true, QString::fromStdString(f.Project().GetError().Text()), {}};
    return {false, {}, read(*Reloaded(f.Project().GetFolderPath()))};
}

// A settings page confirmed, then the configuration saved and loaded again.
template <class Page>
Outcome ThroughSettings(testsupport::TempDir& dir, const std::function<void(Page&)>& type,
                        const std::function<QString(const CZkBkConfig&)>& read) {
    // The same file name is used for the second object below, which is how the values get from one
    // to the other: only through the saved file.
    CZkBkConfig config(dir / "QuentoBackup.ini");
    config.BackupFolder = dir / "Backup/";
    Page page(&config);
    page.show();
    // Closed before it goes, as the sheet closes before its pages go: a field that has the focus
    // loses it while the page is whole.
    const auto closeFirst = qScopeGuard([&page] { page.hide(); });
    // Typed after the page is shown, because Enter activates the window and gives the field the
    // focus.
    type(page);
    testsupport::BoxAnswers boxes;
    // As the sheet's OK asks it.
    if (!page.CheckValues() || !page.OnOK())
        return {true, boxes.Texts().join('\n'), {}};
    // The page has accepted the value, yet the configuration may still fail to save. That is
    // reported as a refusal with the configuration's own error.
    if (!config.Save())
        return {true, QString::fromStdString(config.GetError().Text()), {}};
    // A second object, so that a value that reached memory but not the file does not count as
    // kept.
    CZkBkConfig loaded(dir / "QuentoBackup.ini");
    if (!loaded.Load())
        return {true, QStringLiteral("not loaded"), {}};
    return {false, {}, read(loaded)};
}

// The editor's schedule dialog on a new entry (of `kind`, when given) changed by `type`; the entry
// then taken into a project that is saved and loaded again.
Outcome ThroughScheduleDialog(testsupport::TempDir& dir, std::optional<int> kind,
                              const std::function<void(CScheduleEditDialog&)>& type,
                              const std::function<QString(const CBkScheduleItem&)>& read) {
    // Starts from the values the editor gives a new entry, so a row changes just the field it is
    // about. The kind is replaced only when the row names one.
    CScheduleEditDialog::Values values = editor::NewScheduleValues(0, platform::Time::Now());
    if (kind)
        values.kind = *kind;
    CScheduleEditDialog dialog(QStringLiteral("Añadir nuevo horario"), values, nullptr);
    dialog.show();
    type(dialog);
    testsupport::BoxAnswers boxes;
    // The dialog checks its fields here. It stays visible when it turns them down, and its values
    // are read only after it has closed.
    dialog.accept();
    if (dialog.isVisible())
        return {true, boxes.Texts().join('\n'), {}};
    const std::string folder = dir / "Projects/Horario";
    {
        CBkProject project(folder);
        CBkScheduleItem item;
        // The step from the dialog's values to a schedule item. Its failure has a text of its own,
        // so it cannot be taken for a message from the dialog.
        if (!editor::TakeScheduleValues(dialog.GetValues(), platform::Time::Now(), item))
            return {true, QStringLiteral("not taken"), {}};
        project.AddScheduleItem(item);
        if (!project.Save())
            return {true, QString::fromStdString(project.GetError().Text()), {}};
    }
    const std::unique_ptr<CBkProject> loaded = Reloaded(folder);
    // Guards the front() below: a project that did not load, or came back without its schedule,
    // ends the row with a text rather than a crash.
    if (!loaded || loaded->GetSchedule().empty())
        return {true, QStringLiteral("not read back"), {}};
    return {false, {}, read(loaded->GetSchedule().front())};
}

// A file type typed in the edit dialog the editor, the wizard and the templates share, added to a
// project's root and read back from the saved project.
Outcome ThroughFileTypeDialog(testsupport::TempDir& dir, const QString& mask, const QString& description,
                              bool wantMask) {
    CBkFileTypeList none;
    CFileTypeEditDialog dialog(QStringLiteral("Add new file type"), CBkFileType{{}, {}, {}, 0x26}, &none, -1, true, nullptr);
    dialog.show();
    // Both fields are filled although a row tests only one of them; the caller supplies a plain
    // value for the other, so that a refusal can be traced to the tested one.
    Enter(FindById<QLineEdit>(&dialog, CFileTypeEditDialog::kExtension), mask);
    Enter(FindById<QLineEdit>(&dialog, CFileTypeEditDialog::kDescription), description);
    testsupport::BoxAnswers boxes;
    dialog.accept();
    if (dialog.isVisible())
        return {true, boxes.Texts().join('\n'), {}};
    const std::string folder = dir / "Projects/Tipos";
    {
        CBkProject project(folder);
        auto root = std::make_unique<CBkRootItem>(&project);
        (void)root->SetRootPath(dir / "data/");
        // With true the type goes to the exclude list, which is the list read back below.
        if (!root->GetDefaultFolder().AddFileType(true, dialog.Item()))
            return {true, QStringLiteral("not added"), {}};
        // The project takes ownership of the root, so the pointer must not be used after this
        // line.
        project.AddRoot(std::move(root));
        if (!project.Save())
            return {true, QString::fromStdString(project.GetError().Text()), {}};
    }
    const std::unique_ptr<CBkProject> loaded = Reloaded(folder);
    // Exactly one root and one type are expected. A mask such as "*.tmp;*.bak" that was split in
    // two on its way through the file would give a count of two and end here.
    if (!loaded || loaded->GetRootCount() != 1 || loaded->GetRoot(0)->GetDefaultFolder().ExcludeList.GetSize() != 1)
        return {true, QStringLiteral("not read back"), {}};
    const CBkFileType& back = loaded->GetRoot(0)->GetDefaultFolder().ExcludeList[0];
    // Chooses the tested field; the other one was only there to complete the entry.
    return {false, {}, QString::fromStdString(wantMask ? back.mask : back.description)};
}

// Maps the window name of a data row to the code that feeds it. The names carry meaning beyond the
// lookup: a name ending in "date" is not pasted, and one starting with "wizard" has its "@TMP@"
// path compared by its end only. A new entry has to follow both conventions.
const std::map<QString, Feeder>& Feeders() {
    // Built on the first call and kept. The outer lambdas capture nothing, so no state of one row
    // stays behind in the map for the next.
    static const std::map<QString, Feeder> feeders = {
        {"editor description",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughEditor(
                 dir, [&](CPropBkProject& page) { Enter(FindById<QLineEdit>(&page, CPropBkProject::kDescription), typed); },
                 [](const CBkProject& p) { return QString::fromStdString(p.Description); });
         }},
        {"editor target folder",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughEditor(
                 dir,
                 [&](CPropBkProject& page) {
                     // The target controls sit in a page nested inside the project page, so that
                     // page is found first and the ids are looked up within it.
                     auto* target = page.findChild<CPropBkTarget*>();
                     auto* kind = FindById<QComboBox>(target, CPropBkTarget::kTargetKind);
                     // Looks the kind up by its stored value and not by its position, so a
                     // reordered list does not matter. It is chosen before the folder is typed, as
                     // the folder belongs to this kind.
                     kind->setCurrentIndex(kind->findData(int(projects::TargetType::OtherFolder)));
                     Enter(FindById<QLineEdit>(target, CPropBkTarget::kFolder), InDir(typed, dir));
                 },
                 [](const CBkProject& p) { return QString::fromStdString(p.Target.sFolder); });
         }},
        {"editor mail address",
         [](const QString& typed, testsupport::TempDir& dir) -> Outcome {
             // The page is used without the editor window around it, so its Actions are set here
             // and carried into a project by hand further down.
             CPropBkActions page;
             page.Actions = CBkProjectActions();
             // Loaded, enabled and shown as the editor shows its pages.
             CPropBkShape::Show(&page);
             const auto closeFirst = qScopeGuard([&page] { page.hide(); });  // as in ThroughSettings
             Enter(FindById<QLineEdit>(&page, CPropBkActions::kNotifyAddress), typed);
             testsupport::BoxAnswers boxes;
             // Passing this check also moves the typed address into page.Actions, which is what
             // the project below receives.
             if (!page.SaveData(true))
                 return {true, boxes.Texts().join('\n'), {}};
             const std::string folder = dir / "Projects/Correo";
             {
                 CBkProject project(folder);
                 project.Actions = page.Actions;
                 if (!project.Save())
                     return {true, QString::fromStdString(project.GetError().Text()), {}};
             }
             return {false, {}, QString::fromStdString(Reloaded(folder)->Actions.sNotifyEMail)};
         }},
        {"editor root",
         [](const QString& typed, testsupport::TempDir& dir) -> Outcome {
             // Gives the rows their three cases around the existing root "user/datos": "sub" lies
             // inside it, "user" contains it, and "user/fotos" stands beside it.
             fs::create_directories(dir / "user/datos/sub");
             fs::create_directories(dir / "user/fotos");
             const std::string folder = dir / "Projects/Raices";
             {
                 CBkProject made(folder);
                 made.Target.iTargetType = projects::TargetType::BackupFolder;
                 auto first = std::make_unique<CBkRootItem>(&made);
                 (void)first->SetRootPath(dir / "user/datos/");
                 // The first root has to be saved with the project, because the new folder is
                 // judged against the roots the editor has loaded.
                 made.AddRoot(std::move(first));
                 if (!made.Save())
                     return {true, QStringLiteral("fixture not saved"), {}};
             }
             std::unique_ptr<CBkProject> project = Reloaded(folder);
             CBkProjectDlg editor(*project, nullptr, SaveProject);
             editor.show();
             // Created before the chooser opens, since a refusal may be told while AddRootFolder
             // is still running.
             testsupport::BoxAnswers boxes;
             // The folder typed into the chooser the editor opens.
             testsupport::WhenDialogShows([&](QDialog* dialog) {
                 auto* chooser = qobject_cast<QFileDialog*>(dialog);
                 if (!chooser) {
                     // Some other dialog has shown instead of the chooser. Closing it lets the
                     // call that opened it return, and the missing second root then ends the row.
                     dialog->reject();
                     return;
                 }
                 // "fileNameEdit" is the object name of the name field in Qt's own file dialog; a
                 // dialog drawn by the platform would have no such child.
                 Enter(chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), InDir(typed, dir));
                 // QFileDialog::accept is protected, while QDialog's is public. The call is
                 // virtual, so the file dialog's own version still runs.
                 static_cast<QDialog*>(chooser)->accept();  // as its "Elegir" button does
                 // A chooser that did not take the text stays open and would keep AddRootFolder
                 // waiting, so it is cancelled.
                 if (chooser->isVisible())
                     chooser->reject();
             });
             // Returns only once the chooser is closed, so the handler above must already be in
             // place.
             editor.AddRootFolder();
             // One root was there before, so two means that the folder was taken; any other count
             // is a refusal, with whatever the boxes said.
             if (project->GetRootCount() != 2)
                 return {true, boxes.Texts().join('\n'), {}};
             editor.accept();
             if (editor.isVisible())
                 return {true, boxes.Texts().join('\n'), {}};
             const std::unique_ptr<CBkProject> loaded = Reloaded(folder);
             // Checks the count again after the reload. A second root lost in saving gives an
             // empty string, which does not match the expected path.
             return {false, {}, loaded->GetRootCount() == 2 ? QString::fromStdString(loaded->GetRoot(1)->GetRootPath()) : QString()};
         }},
        {"editor schedule time",
         [](const QString& typed, testsupport::TempDir& dir) {
             // No kind is given, so the entry keeps the one a new schedule starts with. The time
             // is formatted as hours and minutes, the form in which the rows state it.
             return ThroughScheduleDialog(
                 dir, std::nullopt,
                 [&](CScheduleEditDialog& dialog) { Enter(FindById<QTimeEdit>(&dialog, CScheduleEditDialog::kTime), typed); },
                 [](const CBkScheduleItem& item) { return QString::fromStdString(item.Time.Format("%H:%M")); });
         }},
        {"wizard schedule time",
         [](const QString& typed, testsupport::TempDir&) {
             return ThroughWizard(
                 [&](wizardtest::WizardFixture& f) {
                     // Goes straight to the page under test; ThroughWizard later walks on from
                     // there with the defaults.
                     f.wizard->SetActivePage(CBkProjectWizard::kPageSchedule);
                     Enter(FindById<QTimeEdit>(f.wizard->GetActivePage(), CBkWizScheduleTimePage::kTime), typed);
                     // Still being on the same page after Next means that the time was refused.
                     return f.Next() != CBkProjectWizard::kPageSchedule;
                 },
                 [](const CBkProject& p) {
                     // An empty schedule gives an empty string instead of a call to front() on an
                     // empty list, and the comparison then fails with a readable result.
                     return p.GetSchedule().empty() ? QString() : QString::fromStdString(p.GetSchedule().front().Time.Format("%H:%M"));
                 });
         }},
        {"editor yearly date",
         [](const QString& typed, testsupport::TempDir& dir) {
             // "day/month", chosen in the day and month lists.
             const QStringList parts = typed.split('/');
             // The day and month lists belong to the yearly kind, so the dialog is opened with
             // that kind set.
             return ThroughScheduleDialog(
                 dir, CScheduleEditDialog::kYearly,
                 [&](CScheduleEditDialog& dialog) {
                     // The day is used as the index itself, while the month is lowered by one:
                     // "29/2" selects index 29 in the day list and index 1 in the month list.
                     FindById<QComboBox>(&dialog, CScheduleEditDialog::kDay)->setCurrentIndex(parts[0].toInt());
                     FindById<QComboBox>(&dialog, CScheduleEditDialog::kMonth)->setCurrentIndex(parts[1].toInt() - 1);
                 },
                 [](const CBkScheduleItem& item) { return QStringLiteral("%1/%2").arg(item.Day).arg(item.Month); });
         }},
        {"file type description",
         [](const QString& typed, testsupport::TempDir& dir) {
             // The mask is a fixed valid one, and false asks for the description to be read back.
             return ThroughFileTypeDialog(dir, QStringLiteral("*.tmp"), typed, false);
         }},
        {"file type mask",
         [](const QString& typed, testsupport::TempDir& dir) {
             // The reverse of the entry above: a fixed description, and true to read back the
             // mask.
             return ThroughFileTypeDialog(dir, typed, QStringLiteral("Temporales"), true);
         }},
        {"project name",
         [](const QString& typed, testsupport::TempDir& dir) -> Outcome {
             CProjectNameDialog dialog(QStringLiteral("Proyecto1"), nullptr);
             dialog.show();
             // The dialog starts with a suggested name; Enter selects and replaces it, so nothing
             // of "Proyecto1" is left in the tested value.
             Enter(dialog.findChild<QLineEdit*>(), typed);
             testsupport::BoxAnswers boxes;
             dialog.accept();
             if (dialog.isVisible())
                 return {true, boxes.Texts().join('\n'), {}};
             // The accepted name becomes the last part of the project's folder, so a name that the
             // file system changed or split would come back different from GetName.
             const std::string folder = dir / ("Projects/" + dialog.Name().toStdString());
             {
                 CBkProject project(folder);
                 if (!project.Save())
                     return {true, QString::fromStdString(project.GetError().Text()), {}};
             }
             return {false, {}, QString::fromStdString(Reloaded(folder)->GetName())};
         }},
        {"wizard root",
         [](const QString& typed, testsupport::TempDir&) {
             return ThroughWizard(
                 [&](wizardtest::WizardFixture& f) {
                     // The first root is put into the project directly and its folder made on
                     // disk, so that the typed folder has something to lie inside of or to
                     // contain.
                     fs::create_directories(f.dir / "user/datos");
                     auto first = std::make_unique<CBkRootItem>(&f.Project());
                     (void)first->SetRootPath(f.dir / "user/datos/");
                     f.Project().AddRoot(std::move(first));
                     f.Next();
                     // Picks the wizard's choice by its visible text. It leads to the page with
                     // the folder list, whose OnAdd is used below, so a reworded choice needs the
                     // same change here.
                     f.ChooseRow(QStringLiteral("Seleccionar Tipo de Archivos (Archivos y Templates)"));
                     f.Next();
                     // Registered before OnAdd, which does not return until the dialog it opens
                     // has closed.
                     testsupport::WhenDialogShows([&](QDialog* dialog) {
                         auto* add = qobject_cast<CBkAddFolderDlg*>(dialog);
                         Enter(add->PathEdit(), InDir(typed, f.dir));
                         // Local to the handler, so it sees the messages of this one confirmation
                         // and is gone when the handler ends.
                         testsupport::BoxAnswers answers;
                         add->accept();
                         // Copied to the shared list because the local answers do not outlive the
                         // handler, while ThroughWizard puts the told text together much later.
                         wizardtest::FolderDialogBoxes() << answers.Texts();
                         // A refused path leaves the dialog open; cancelling it lets OnAdd return.
                         if (add->isVisible())
                             add->reject();
                     });
                     wizardtest::PageOf<CBkWizPropFldLoc>(*f.wizard)->OnAdd();
                     // Two places can stop the row: the way to the summary page, and the summary
                     // page itself when it is asked to go on.
                     if (!f.NextTo(CBkProjectWizard::kPageFldSum))
                         return false;
                     return f.Next() != CBkProjectWizard::kPageFldSum;
                 },
                 [](const CBkProject& p) {
                     // The typed folder is the second root, after the one the feeder put in.
                     // Another count gives an empty string, which matches no expected path.
                     return p.GetRootCount() == 2 ? QString::fromStdString(p.GetRoot(1)->GetRootPath()) : QString();
                 });
         }},
        {"wizard target folder",
         [](const QString& typed, testsupport::TempDir&) {
             return ThroughWizard(
                 [&](wizardtest::WizardFixture& f) {
                     f.wizard->SetActivePage(CBkProjectWizard::kPageTarget);
                     // The fixture sets both the kind of target and the folder, so this row does
                     // not go through Enter, and its typed and pasted runs do the same.
                     f.ChooseTarget(projects::TargetType::OtherFolder, InDir(typed, f.dir));
                     return f.Next() != CBkProjectWizard::kPageTarget;
                 },
                 [](const CBkProject& p) { return QString::fromStdString(p.Target.sFolder); });
         }},
        {"wizard description",
         [](const QString& typed, testsupport::TempDir&) {
             return ThroughWizard(
                 [&](wizardtest::WizardFixture& f) {
                     f.wizard->SetActivePage(CBkProjectWizard::kPageFinal);
                     Enter(FindById<QLineEdit>(f.wizard->GetActivePage(), CBkWizPropFinal::kDescription), typed);
                     // Nothing is checked yet: the final page is judged when ThroughWizard presses
                     // Finish, and its walk over the pages is skipped because this page is already
                     // the last.
                     return true;
                 },
                 [](const CBkProject& p) { return QString::fromStdString(p.Description); });
         }},
        {"settings mail address",
         [](const QString& typed, testsupport::TempDir& dir) {
             // Only this one field is filled in, so the page has to accept the rest of the account
             // as a new configuration leaves it.
             return ThroughSettings<CNotityPropPage>(
                 dir, [&](CNotityPropPage& page) { Enter(FindById<QLineEdit>(&page, CNotityPropPage::kAdminEMail), typed); },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.NotifyAccount.sAdminEMail); });
         }},
        {"settings server",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CNotityPropPage>(
                 dir, [&](CNotityPropPage& page) { Enter(FindById<QLineEdit>(&page, CNotityPropPage::kSmtpServer), typed); },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.NotifyAccount.sSmtpServer); });
         }},
        {"settings temp folder",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CMainCfgPropPage>(
                 dir,
                 [&](CMainCfgPropPage& page) {
                     // The choice that goes with a folder of one's own is selected before the
                     // folder is typed. It is taken by position, so a change in the order of the
                     // list has to be followed here.
                     FindById<QComboBox>(&page, CMainCfgPropPage::kTempType)->setCurrentIndex(2);
                     Enter(FindById<QLineEdit>(&page, CMainCfgPropPage::kTempFolder), InDir(typed, dir));
                 },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.sTempFolder); });
         }},
        {"settings backup folder",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CMainCfgPropPage>(
                 dir,
                 [&](CMainCfgPropPage& page) {
                     Enter(FindById<QLineEdit>(&page, CMainCfgPropPage::kBackupFolder), InDir(typed, dir));
                 },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.BackupFolder); });
         }},
        {"settings image folder",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CExtCDWriterPropPage>(
                 dir,
                 [&](CExtCDWriterPropPage& page) {
                     // Finds the fields by type instead of by id, so each line edit on the page
                     // receives the same text, and a line edit added to the page would receive it
                     // too.
                     for (QLineEdit* edit : page.findChildren<QLineEdit*>())
                         Enter(edit, InDir(typed, dir));
                 },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.sCDStoreDir); });
         }},
        {"editor password",
         [](const QString& typed, testsupport::TempDir& dir) -> Outcome {
             CPasswordDialog dialog(false, false, nullptr);
             dialog.show();
             // The same text goes into both fields, so a refusal comes from the value itself and
             // not from a mismatch between them.
             for (int id : {CPasswordDialog::kPassword, CPasswordDialog::kConfirm})
                 Enter(FindById<QLineEdit>(&dialog, id), typed);
             testsupport::BoxAnswers boxes;
             dialog.accept();
             if (dialog.isVisible())
                 return {true, boxes.Texts().join('\n'), {}};
             const std::string folder = dir / "Projects/Clave";
             {
                 CBkProject project(folder);
                 // Saves only if the project took the password. Either failure gives the same
                 // text, which is none of the dialog's messages.
                 if (!project.SetPassword(dialog.Password()) || !project.Save())
                     return {true, QStringLiteral("password not stored"), {}};
             }
             // Loaded from the file by a new object, so the password has been through the stored
             // form and back.
             return {false, {}, QString::fromStdString(Reloaded(folder)->GetPassword())};
         }},
        {"wizard password",
         [](const QString& typed, testsupport::TempDir&) {
             return ThroughWizard(
                 [&](wizardtest::WizardFixture& f) {
                     f.wizard->SetActivePage(CBkProjectWizard::kPageSetPwd);
                     QWidget* page = f.wizard->GetActivePage();
                     // The protection is switched on before the two fields are filled in, the
                     // order in which a person meets them on the page.
                     FindById<QCheckBox>(page, CBkWizPropSetPwd::kProtect)->click();
                     for (int id : {CBkWizPropSetPwd::kPassword, CBkWizPropSetPwd::kConfirm})
                         Enter(FindById<QLineEdit>(page, id), typed);
                     // The password is judged on leaving the page, so the row does not have to
                     // reach the end of the wizard to be refused.
                     return f.Next() != CBkProjectWizard::kPageSetPwd;
                 },
                 [](const CBkProject& p) { return QString::fromStdString(p.GetPassword()); });
         }},
        {"settings mail password",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CNotityPropPage>(
                 dir, [&](CNotityPropPage& page) { Enter(FindById<QLineEdit>(&page, CNotityPropPage::kPassword), typed); },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.NotifyAccount.sSmtpPwd.GetPassword()); });
         }},
        {"settings sender",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CNotityPropPage>(
                 dir, [&](CNotityPropPage& page) { Enter(FindById<QLineEdit>(&page, CNotityPropPage::kEMailAddr), typed); },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.NotifyAccount.sEMailAddr); });
         }},
        {"settings sender name",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CNotityPropPage>(
                 dir, [&](CNotityPropPage& page) { Enter(FindById<QLineEdit>(&page, CNotityPropPage::kFromName), typed); },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.NotifyAccount.sFromName); });
         }},
        {"wizard mail address",
         [](const QString& typed, testsupport::TempDir&) {
             return ThroughWizard(
                 [&](wizardtest::WizardFixture& f) {
                     // The control is found by the id that the editor's actions page defines; the
                     // wizard's page uses the same one.
                     f.wizard->SetActivePage(CBkProjectWizard::kPageActions);
                     Enter(FindById<QLineEdit>(f.wizard->GetActivePage(), CPropBkActions::kNotifyAddress), typed);
                     return f.Next() != CBkProjectWizard::kPageActions;
                 },
                 [](const CBkProject& p) { return QString::fromStdString(p.Actions.sNotifyEMail); });
         }},
        {"settings log limit",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CMainCfgPropPage>(
                 dir, [&](CMainCfgPropPage& page) { Enter(FindById<QLineEdit>(&page, CMainCfgPropPage::kBackupLogSize), typed); },
                 [](const CZkBkConfig& c) { return QString::number(c.nLimitBKLog); });
         }},
        {"settings template description",
         [](const QString& typed, testsupport::TempDir& dir) -> Outcome {
             // Templates are read from the plugin folder and not from the configuration file, so
             // the row plants one there. The test has set QUENTOBACKUP_HOME before this feeder
             // runs.
             const std::string path = CZkBkConfig::GetPluginFolder() + "Fotos.fsh";
             fs::create_directories(CZkBkConfig::GetPluginFolder());
             {
                 // Saved in a block of its own before LoadProjectTypes, which would otherwise have
                 // no such template to list.
                 CBkProjectTemplate made;
                 made.path = path;
                 if (!made.Save())
                     return {true, QStringLiteral("template not made"), {}};
             }
             CZkBkConfig config(dir / "home/QuentoBackup.ini");
             config.LoadProjectTypes();
             CFileTypesListPropPage page(&config);
             page.show();
             const auto closeFirst = qScopeGuard([&page] { page.hide(); });  // as in ThroughSettings
             // No template is chosen in the list first, so the row relies on the page opening with
             // the planted one as the current entry.
             Enter(FindById<QLineEdit>(&page, CFileTypesListPropPage::kDescription), typed);
             testsupport::BoxAnswers boxes;
             if (!page.CheckValues() || !page.OnOK())
                 return {true, boxes.Texts().join('\n'), {}};
             // What the wizard's template page will list: the templates read anew.
             CZkBkConfig loaded(dir / "home/QuentoBackup.ini");
             loaded.LoadProjectTypes();
             // Looked up by path and not by description, as the description is what has just been
             // changed. A negative row means that the template is not in the list.
             const int row = loaded.FindProjectType(path);
             if (row < 0)
                 return {true, QStringLiteral("template not listed"), {}};
             return {false, {}, QString::fromStdString(loaded.ProjectTypes[static_cast<size_t>(row)].Description)};
         }},
    };
    return feeders;
}

}  // namespace

// One table-driven test: the data function lists the values with what is expected of them, and the
// test body sends each row through the feeder registered for its window and judges the outcome. A
// new value needs only a row; a new window needs a feeder as well, under exactly the name used in
// the row.
class TestTypedValuesInWindows : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the test of the same name without "_data" and calls it first to
    // build the table.
    void eachValueIsRefusedOrComesBack_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("expected");  // refused: a part of what was told; else what comes back
        QTest::addColumn<int>("entry");         // Entry
        // Each value typed and pasted; a value with a control character only pasted (a key for it
        // moves the focus or presses the default button instead). The yearly date is chosen.
        const auto rows = [](const char* window, const QString& typed, bool refused, const QString& expected) {
            // Used only in the row's name, where a real line break or tab would spoil the output;
            // the value itself is passed on unchanged.
            const QString shown = QString(typed).replace('\n', "\\n").replace('\r', "\\r").replace('\t', "\\t");
            // False as soon as one character lies below 0x20: "uno\tdos" is not typable, while
            // "año" is.
            const bool typable = std::none_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 0x20; });
            const bool chosen = QString::fromUtf8(window).endsWith(QStringLiteral("date"));
            for (const Entry entry : {Entry::Typed, Entry::Pasted}) {
                // An ordinary value thus gives two rows, a value with a line break or tab only the
                // pasted one, and a yearly date only one, named without an entry.
                if ((entry == Entry::Typed && !typable) || (entry == Entry::Pasted && chosen))
                    continue;
                // The ending for the entry keeps the two rows of one value apart by name. The
                // entry itself is stored as an int, matching the column's type, and is turned back
                // in the test.
                QTest::addRow("%s %s %s%s", window, refused ? "refuses" : "keeps", qPrintable(shown),
                              chosen ? "" : entry == Entry::Typed ? " typed" : " pasted")
                    << QString::fromUtf8(window) << typed << refused << expected << int(entry);
            }
        };
        // The text is only a part of the message, so a row can pin down the whole wording or just
        // the words that matter.
        const auto refuse = [&rows](const char* window, const QString& typed, const char* said) {
            rows(window, typed, true, QString::fromUtf8(said));
        };
        // What comes back is given separately from what is typed, since some windows tidy the
        // value: a folder gains its closing slash and a wildcard mask its small letters.
        const auto keep = [&rows](const char* window, const QString& typed, const QString& back) {
            rows(window, typed, false, back);
        };
        // Descriptions and other one-line texts.
        for (const char* window : {"editor description", "wizard description"}) {
            // The semicolon is there on purpose: it is allowed in these descriptions, although the
            // description of a file type refuses it.
            keep(window, QString::fromUtf8("Fotos; año 2025, ñ"), QString::fromUtf8("Fotos; año 2025, ñ"));
            refuse(window, QStringLiteral("uno\ndos"), "La descripción no debe contener saltos de línea");
            refuse(window, QStringLiteral("uno\tdos"), "La descripción no debe contener caracteres de control");
        }
        keep("settings server", QStringLiteral("smtp.corvane.example"), QStringLiteral("smtp.corvane.example"));
        refuse("settings server", QStringLiteral("smtp\r\nX: y"), "El servidor SMTP no debe contener saltos de línea");
        // File-type texts: one field of a ";"-separated line.
        keep("file type description", QStringLiteral("Temporales, no copiar"), QStringLiteral("Temporales, no copiar"));
        refuse("file type description", QStringLiteral("Temporales; no copiar"), "no debe contener \";\"");
        refuse("file type description", QStringLiteral("Temporales\nno"), "no debe contener saltos de línea");
        // A mask with a wildcard comes back in small letters, unlike the exact file name further
        // down.
        keep("file type mask", QStringLiteral("*.TMP"), QStringLiteral("*.tmp"));
        refuse("file type mask", QStringLiteral("*.tmp;*.bak"), "La extensión \"*.tmp;*.bak\" no debe contener \";\"");
        // Names.
        keep("project name", QStringLiteral("Fotos de casa"), QStringLiteral("Fotos de casa"));
        // This row checks that the message quotes the name with its blank, so that the person can
        // see what is wrong with it.
        refuse("project name", QStringLiteral("Fotos "), "El nombre de proyecto \"Fotos \" no debe empezar ni terminar con un espacio");
        refuse("project name", QStringLiteral(" Fotos"), "no debe empezar ni terminar con un espacio");
        // Dates.
        keep("editor yearly date", QStringLiteral("29/2"), QStringLiteral("29/2"));
        keep("editor yearly date", QStringLiteral("31/12"), QStringLiteral("31/12"));
        // 30 February exists in no year and 31 April neither, so both can be refused without
        // knowing the year.
        refuse("editor yearly date", QStringLiteral("30/2"), "30 de febrero no existe");
        refuse("editor yearly date", QStringLiteral("31/4"), "31 de abril no existe");
        // Mail addresses.
        for (const char* window : {"editor mail address", "settings mail address"}) {
            keep(window, QStringLiteral("ana@corvane.example"), QStringLiteral("ana@corvane.example"));
            refuse(window, QStringLiteral("ana@corvane.example, luis@corvane.example"), "no es una sola dirección de email");
            refuse(window, QStringLiteral("ana.corvane.example"), "no es una dirección de email");
        }
        // Roots.
        keep("wizard root", QStringLiteral("@TMP@/user/fotos"), QStringLiteral("@TMP@/user/fotos/"));
        // The tilde is not expanded to the home folder: the text is judged as it stands, and it
        // does not start at the root.
        refuse("wizard root", QStringLiteral("~/Documents"), "no es una ruta completa");
        refuse("wizard root", QStringLiteral("Documentos"), "no es una ruta completa");
        // Measured against the root "user/datos" that the feeder has put in: this folder lies
        // inside it, and the one in the next row contains it.
        refuse("wizard root", QStringLiteral("@TMP@/user/datos/sub"), "está dentro de la carpeta raíz");
        refuse("wizard root", QStringLiteral("@TMP@/user"), "contiene la carpeta raíz");
        // Target folders.
        for (const char* window : {"editor target folder", "wizard target folder"}) {
            // The feeders do not create "copias", so this row also shows that a target may be
            // named before it exists.
            keep(window, QStringLiteral("@TMP@/copias"), QStringLiteral("@TMP@/copias/"));
            refuse(window, QStringLiteral("relbackup"), "La carpeta de destino \"relbackup/\" no es una ruta completa");
            // A complete path that gets past the check on its form. Linux lets nobody create a
            // folder in /proc, so the creation fails whatever rights the test runs with.
            refuse(window, QStringLiteral("/proc/destino"), "La carpeta de destino \"/proc/destino/\" no se puede crear");
        }
        // Folder settings.
        keep("settings temp folder", QStringLiteral("@TMP@"), QStringLiteral("@TMP@/"));
        // Unlike a target folder, the folder for temporary files has to exist already; the row
        // above uses the row's own folder, which does.
        refuse("settings temp folder", QStringLiteral("@TMP@/no-existe"), "no existe");
        refuse("settings temp folder", QStringLiteral("temporal"), "no es una ruta completa");
        keep("settings backup folder", QStringLiteral("@TMP@/Copias"), QStringLiteral("@TMP@/Copias/"));
        // Linux file systems commonly limit a single name to 255 bytes, and 300 letters go past
        // that although the rest of the path is valid.
        refuse("settings backup folder", QStringLiteral("@TMP@/") + QString(300, 'b'), "de más de 255 bytes");
        keep("settings image folder", QStringLiteral("@TMP@/imagenes"), QStringLiteral("@TMP@/imagenes/"));
        refuse("settings image folder", QStringLiteral("imagenes"), "La carpeta de imágenes de disco \"imagenes/\" no es una ruta completa");
        // Passwords: kept as typed, never with a line break or another control character.
        for (const char* window : {"editor password", "wizard password", "settings mail password"}) {
            // Capitals, blanks and letters beyond ASCII all have to survive the scrambling, the
            // file and the way back.
            keep(window, QString::fromUtf8("clave Ñandú 2025"), QString::fromUtf8("clave Ñandú 2025"));
            // The line break stands at the very end, as in a copied line. It is refused and not
            // trimmed, since trimming would change a password without a word.
            refuse(window, QStringLiteral("clave\n"), "El password no debe contener saltos de línea");
            refuse(window, QStringLiteral("cla\tve"), "El password no debe contener saltos de línea ni otros caracteres de control");
        }
        // Exact file names: a mask without "*" or "?" keeps its case.
        keep("file type mask", QStringLiteral("Nota.txt"), QStringLiteral("Nota.txt"));
        // The mail account and the project's recipient.
        keep("settings sender", QStringLiteral("copias@corvane.example"), QStringLiteral("copias@corvane.example"));
        // The line break stands between two texts, so taking away the blanks around the value
        // would not remove it.
        refuse("settings sender", QStringLiteral("copias@corvane.example\nBcc: x@y.example"), "La dirección de email");
        refuse("settings sender", QStringLiteral("copias.corvane.example"), "no es una dirección de email");
        keep("settings sender name", QString::fromUtf8("Copias de Ana Núñez"), QString::fromUtf8("Copias de Ana Núñez"));
        refuse("settings sender name", QStringLiteral("Ana\r\nBcc: x@y.example"), "El nombre del remitente no debe contener saltos de línea");
        keep("wizard mail address", QStringLiteral("ana@corvane.example"), QStringLiteral("ana@corvane.example"));
        refuse("wizard mail address", QStringLiteral("ana@corvane.example\nBcc: x@y.example"), "La dirección de email");
        // An address pasted with the line break of the line it was copied from: the page takes
        // the address without the blanks around it.
        keep("wizard mail address", QStringLiteral("ana@corvane.example\n"), QStringLiteral("ana@corvane.example"));
        refuse("wizard mail address", QStringLiteral("ana.corvane.example"), "no es una dirección de email");
        // Numbers.
        keep("settings log limit", QStringLiteral("500"), QStringLiteral("500"));
        // Both rows lie below the lower limit of 10; the second also shows that the minus sign is
        // not dropped, which would turn the value into an acceptable 20.
        refuse("settings log limit", QStringLiteral("5"), "Ingrese un número entre 10 y 1000000");
        refuse("settings log limit", QStringLiteral("-20"), "Ingrese un número entre 10 y 1000000");
        // Template descriptions.
        keep("settings template description", QString::fromUtf8("Fotos de Ana, año 2025"), QString::fromUtf8("Fotos de Ana, año 2025"));
        refuse("settings template description", QStringLiteral("Fotos\nde Ana"), "La descripción no debe contener saltos de línea");
        // Roots chosen in the editor's folder chooser, as typed there.
        keep("editor root", QStringLiteral("@TMP@/user/fotos"), QStringLiteral("@TMP@/user/fotos/"));
        // The same two cases as for the wizard, here against the root saved with the editor's
        // project.
        refuse("editor root", QStringLiteral("@TMP@/user/datos/sub"), "está dentro de la carpeta raíz");
        refuse("editor root", QStringLiteral("@TMP@/user"), "contiene la carpeta raíz");
        // Times of day: the time field holds only what is a time.
        for (const char* window : {"editor schedule time", "wizard schedule time"}) {
            keep(window, QStringLiteral("21:30"), QStringLiteral("21:30"));
            // Checks that leading zeros survive: the hour has to come back as "00" and the minutes
            // as "05".
            keep(window, QStringLiteral("00:05"), QStringLiteral("00:05"));
        }
    }
    void eachValueIsRefusedOrComesBack() {
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QString, expected);
        QFETCH(int, entry);
        // A new folder for each row, so no project or configuration of an earlier row can be read
        // back by mistake.
        testsupport::TempDir dir;
        // Points the program's home into the row's folder before a feeder runs. Declared after the
        // folder, so it is destroyed while the folder still exists.
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        // Has to be set before the feeder is called, because Enter reads it for each field.
        RowEntry() = Entry(entry);
        // Passwords are kept scrambled with the program's key.
        ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
        // A failed QVERIFY or QCOMPARE returns from the function at once, so the key is put back
        // by a destructor, which also runs on that way out.
        struct KeyReset {
            ~KeyReset() { ScrambleKey::SetCurrent({}); }
        } keyReset;
        const auto feeder = Feeders().find(window);
        // Catches a row whose window name has no feeder, before the iterator is used.
        QVERIFY(feeder != Feeders().end());
        const Outcome outcome = feeder->second(typed, dir);
        // Compared before the texts, because it decides which of them holds anything: the told
        // text for a refusal, the value read back otherwise.
        QCOMPARE(outcome.refused, refused);
        if (refused) {
            // The full message is printed on failure, which also brings out the text of a set-up
            // step that went wrong.
            QVERIFY2(outcome.told.contains(expected), qPrintable(outcome.told));
        } else {
            // A wizard row has a temporary folder of its own; compare the part below it.
            const QString back = outcome.back;
            QString wanted = InDir(expected, dir);
            if (window.startsWith("wizard") && expected.contains("@TMP@")) {
                // Drops the mark and keeps the rest: "@TMP@/user/fotos/" becomes "/user/fotos/",
                // and the path read back has to end with it.
                wanted = expected.mid(QStringLiteral("@TMP@").size());
                QVERIFY2(back.endsWith(wanted), qPrintable(back));
            } else {
                // Other rows are compared in full; in a path, "@TMP@" has been replaced by the
                // folder the feeder was given.
                QCOMPARE(back, wanted);
            }
        }
    }
};

QB_QTEST_MAIN(TestTypedValuesInWindows)
#include "TestTypedValuesInWindows.moc"
