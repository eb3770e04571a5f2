/*
 * Manages the backup templates, each a file of its own with a record in ProjectTypes. The combo
 * box has one row per record in the same order, and m_current holds the template being edited.
 * LoadSelected() fills it from the file, ShowTemplate() puts it into the controls, TakeInput()
 * brings the controls back and WriteTemplate() saves it and then updates its record. Creating and
 * removing act on the disk at once. Pending edits are written when another template is chosen and
 * the user agrees, or on OK, which keeps the former file so that UndoOK() can put it back.
 */
#include "shell/settings/CFileTypesListPropPage.h"

#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cerrno>

#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "gui/filetypes/CFileTypesListSub.h"
#include "gui/widgets/CFolderBrowser.h"
#include "gui/widgets/CTabPageCtrl.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/stored/TypedValues.h"
#include "shell/settings/PageControls.h"

using shell::settingspage::WithId;

CTemplateNameDialog::CTemplateNameDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Introduce el Nombre de la Plantilla"));
    m_name = WithId(new QLineEdit, 1226);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nombre:"), m_name);
    auto* note = new QLabel(QStringLiteral("Atención: El nombre de la Plantilla sera el Nombre del Archivo"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    gui::PlaceDialog(this, owner);
}

// Returns the text as typed, and the caller adds the folder and the extension.
std::string CTemplateNameDialog::Name() const {
    return m_name->text().toStdString();
}

// The name becomes a file name inside the plugin folder, so separators and the colon are refused:
// "a/b" would point into a folder "a" instead. The dialog stays open after a refusal.
void CTemplateNameDialog::accept() {
    const QString name = m_name->text();
    if (name.isEmpty() || name.contains(':') || name.contains('\\') || name.contains('/')) {
        gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                           name.isEmpty() ? QStringLiteral("Enter template name")
                                          : QStringLiteral("Template name can't contain next symbols : \\ /"),
                           QMessageBox::Ok, this);
        return;
    }
    QDialog::accept();
}

// The controls are filled before their change signals are connected, and the first template is
// loaded and shown as part of that.
CFileTypesListPropPage::CFileTypesListPropPage(CZkBkConfig* config, QWidget* parent)
    : CConfigPage(parent), m_config(config) {
    m_templates = WithId(new QComboBox, kTemplate);
    m_description = WithId(new QLineEdit, kDescription);
    m_folder = WithId(new QLineEdit, kFolder);
    auto* selectFolder = WithId(shell::settingspage::BrowseButton(style()->standardIcon(QStyle::SP_DirOpenIcon)), kSelectFolder);
    selectFolder->setToolTip(QStringLiteral("Seleccionar Carpeta"));
    auto* newButton = WithId(new QPushButton(QStringLiteral("Nuevo")), kNew);
    m_remove = WithId(new QPushButton(QStringLiteral("Remover")), kRemove);
    m_tabs = WithId(new CTabPageCtrl, kTabs);
    m_include = new CFileTypesListSub(true);
    m_exclude = new CFileTypesListSub(false);
    m_tabs->AddPage(m_include, QStringLiteral("Include files"));
    m_tabs->AddPage(m_exclude, QStringLiteral("Exclude files"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Plantilla File")), 0, 0);
    grid->addWidget(m_templates, 0, 1);
    grid->addWidget(newButton, 0, 2);
    grid->addWidget(m_remove, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Descripción")), 1, 0);
    grid->addWidget(m_description, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Carpeta")), 2, 0);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(selectFolder);
    grid->addLayout(folderRow, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_tabs, 1);

    // Row numbers of the combo box are used directly as indexes into ProjectTypes, so both must
    // keep the same order and length. Anything that adds or removes a template has to do it in
    // both.
    for (const CBkTemplateInfo& info : m_config->ProjectTypes)
        m_templates->addItem(QString::fromStdString(common::GetFileNameExt(info.Path)));
    if (m_templates->count() > 0)
        m_templates->setCurrentIndex(0);
    LoadSelected();
    ShowTemplate();

    // activated fires only when the user picks a row. The setCurrentIndex() calls in this class
    // therefore do not start OnSelChangeTemplate(), and each of them is followed by its own
    // loading or showing where that is needed.
    connect(m_templates, &QComboBox::activated, this, [this] { OnSelChangeTemplate(); });
    connect(newButton, &QPushButton::clicked, this, [this] { OnNewTemplate(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveTemplate(); });
    connect(m_description, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    connect(m_folder, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    connect(m_include, &CFileTypesListSub::Changed, this, [this] { MarkChanged(); });
    connect(m_exclude, &CFileTypesListSub::Changed, this, [this] { MarkChanged(); });
    connect(selectFolder, &QPushButton::clicked, this, [this] {
        QMenu menu(this);
        for (const char* macro : {"Mis Documentos <MYDOCS>", "Archivos de programa <PRGDIR>", "Windows <WINDIR>",
                                  "System <SYSDIR>"}) {
            const QString text = QString::fromUtf8(macro);
            // Only the part from the angle bracket on goes into the field: "Windows <WINDIR>" has
            // its bracket at position 8 and gives "<WINDIR>".
            menu.addAction(text, this, [this, text] { SetFolderText(text.mid(text.indexOf('<'))); });
        }
        menu.addSeparator();
        menu.addAction(QStringLiteral("Seleccionar Carpeta"), this, [this] {
            CFolderBrowser browser;
            browser.title = "Ubicacición de carpeta";
            browser.folder = m_folder->text().toStdString();
            if (browser.Browse(this) == CFolderBrowser::kChosen)
                SetFolderText(QString::fromStdString(browser.folder));
        });
        menu.exec(QCursor::pos());
    });
}

// Setting the text goes through textChanged, so a folder picked from the menu counts as an edit
// just as a typed one does.
void CFileTypesListPropPage::SetFolderText(const QString& text) {
    m_folder->setText(text);
    m_folder->setFocus();
}

// Signals caused by ShowTemplate() are ignored, since they are not the user's edits. The first
// flag says that the shown template has unsaved edits and is cleared once they are dealt with. The
// second records that something changed while the sheet was open, and the methods below never
// clear it.
void CFileTypesListPropPage::MarkChanged() {
    if (m_showing)
        return;
    m_templateChanged = true;
    m_templatesChanged = true;
}

// Starts from a fresh template, so nothing of the previous one survives. With no row selected, as
// after the last template was removed, m_current simply stays that way.
void CFileTypesListPropPage::LoadSelected() {
    const int row = m_templates->currentIndex();
    m_current = CBkProjectTemplate();
    if (row < 0 || row >= static_cast<int>(m_config->ProjectTypes.size()))
        return;
    const CBkTemplateInfo& info = m_config->ProjectTypes[static_cast<size_t>(row)];
    m_current.Description = info.Description;
    m_current.Load(info.Path);
}

// m_showing has to cover all the filling, because setText() emits textChanged and would mark an
// untouched template as edited. The two lists are handed over by address: they belong to
// m_current, which is assigned to but never replaced, so the addresses stay valid as long as the
// page does.
void CFileTypesListPropPage::ShowTemplate() {
    m_showing = true;
    m_include->SetList(&m_current.IncludeTypes);
    m_exclude->SetList(&m_current.ExcludeTypes);
    m_description->setText(QString::fromStdString(m_current.Description));
    m_folder->setText(QString::fromStdString(m_current.BkPath));
    m_include->m_subFolders = m_current.bRecursive == 1 ? 1 : 0;
    m_include->m_inclusionMode = static_cast<int>(m_current.iIncludeMethod);
    m_include->FillList();
    m_exclude->FillList();
    // Without a path there is no file to edit, so the fields, the lists and the remove button are
    // greyed. The button for a new template stays usable.
    const bool enabled = !m_current.path.empty();
    for (QWidget* control : {static_cast<QWidget*>(m_description), static_cast<QWidget*>(m_folder),
                             static_cast<QWidget*>(m_tabs), static_cast<QWidget*>(m_remove)})
        control->setEnabled(enabled);
    m_showing = false;
}

// The reverse of ShowTemplate(). The include and exclude types are not copied here, because the
// sub-pages were given m_current's own lists.
void CFileTypesListPropPage::TakeInput() {
    m_current.Description = m_description->text().toStdString();
    m_current.BkPath = m_folder->text().toStdString();
    m_include->ReadControls();
    m_current.bRecursive = m_include->m_subFolders == 1 ? 1 : 0;
    // A negative mode is raised to 0 before the cast, so -1 is stored as the method numbered 0.
    m_current.iIncludeMethod = static_cast<projects::IncludeMethod>(std::max(m_include->m_inclusionMode, 0));
}

// Checks the controls and leaves m_current alone, so it can run before TakeInput(). It stops at
// the first refused field, description before folder, and the user gets one message at a time with
// the cursor on its cause.
bool CFileTypesListPropPage::CheckTyped() {
    const std::pair<QLineEdit*, const char*> fields[] = {{m_description, "La descripción"},
                                                          {m_folder, "La carpeta por defecto"}};
    for (const auto& [edit, what] : fields) {
        if (const platform::Status typed = projects::CheckTypedText(edit->text().toStdString(), what); !typed) {
            gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Plantillas"),
                               QString::fromStdString(common::SpanishErrorText(typed.GetError())), QMessageBox::Ok, this);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    return true;
}

// Returns false with the record unchanged when the save fails. A template that has no record yet
// is still written, and the caller then adds the record, as OnNewTemplate() does.
bool CFileTypesListPropPage::WriteTemplate(CBkProjectTemplate& templ) {
    // The list in memory follows the file, never runs ahead of it. The file goes to the Plugin
    // folder of the home held since the start, whatever stands at its path now.
    templ.SaveIn(m_config->PluginFolderHeld());
    if (!templ.Save())
        return false;
    const int i = m_config->FindProjectType(templ.path);
    if (i != -1) {
        CBkTemplateInfo& record = m_config->ProjectTypes[static_cast<size_t>(i)];
        record.Description = templ.Description;
        // The flags are worked out anew from the lists at each save: three include types and no
        // exclude types give kHasIncludeTypes alone.
        record.Flags = static_cast<uint16_t>((templ.IncludeTypes.GetSize() > 0 ? CBkProjectTemplate::kHasIncludeTypes : 0) |
                                             (templ.ExcludeTypes.GetSize() > 0 ? CBkProjectTemplate::kHasExcludeTypes : 0));
    }
    return true;
}

// The reason is read from the template itself, so this needs the very object whose save failed,
// not another copy of it.
void CFileTypesListPropPage::TellWriteFailed(const CBkProjectTemplate& templ) {
    gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                       QStringLiteral("No se puede guardar\n") + QString::fromStdString(common::SpanishErrorText(templ.GetError())),
                       QMessageBox::Ok, this);
}

// On entry the combo box already stands on the new row while m_current is still the template that
// was shown before. The edits must be taken from the controls first, because loading the new row
// overwrites both.
void CFileTypesListPropPage::OnSelChangeTemplate() {
    std::optional<CBkProjectTemplate> pending;
    if (m_templateChanged && !m_current.path.empty()) {
        // A text the file cannot hold keeps the template shown, with what was typed.
        if (!CheckTyped()) {
            // Moves the combo box back to the template still being edited. This does not emit
            // activated, so the method is not entered again.
            m_templates->setCurrentIndex(m_config->FindProjectType(m_current.path));
            return;
        }
        TakeInput();
        // A copy is needed because LoadSelected() is about to reuse m_current. It also lets the
        // new template be shown before the question is asked.
        pending = m_current;
    }
    LoadSelected();
    ShowTemplate();
    if (pending &&
        gui::AskMessageBox(QMessageBox::Question, QStringLiteral("Confirmar"), QStringLiteral("Guardar los cambios"),
                           QMessageBox::Yes | QMessageBox::No, this) == QMessageBox::Yes &&
        !WriteTemplate(*pending))
        TellWriteFailed(*pending);
    m_templateChanged = false;
}

void CFileTypesListPropPage::OnNewTemplate() {
    CTemplateNameDialog names(this);
    if (names.exec() != QDialog::Accepted)
        return;
    // The typed name gets the template extension, so "docs" becomes "docs.fsh", and the existence
    // check is made on that final path.
    const std::string path = CZkBkConfig::GetPluginFolder() + common::ChangeFileExt(names.Name(), ".fsh");
    if (platform::PathExists(path)) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Alerta"), QStringLiteral("El nombre ya existe"),
                           QMessageBox::Ok, this);
        return;
    }
    m_templatesChanged = true;
    CBkProjectTemplate created;
    created.path = path;
    // The file is written before the record and the combo box row are added, so a failed write
    // leaves no entry without a file.
    if (!WriteTemplate(created)) {
        gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Alerta"), QStringLiteral("Error de escritura al guardar"),
                           QMessageBox::Ok, this);
        return;
    }
    m_current = created;
    // The record and the row are both appended, which keeps their indexes equal: after three
    // templates, the new one is number 3 in both.
    m_config->ProjectTypes.push_back({path, {}, 0});
    m_templates->addItem(QString::fromStdString(common::GetFileNameExt(path)));
    m_templates->setCurrentIndex(m_templates->count() - 1);
    ShowTemplate();
    m_templateChanged = false;
}

// Removes the template's file as soon as the user confirms. Neither Cancel on the sheet nor
// UndoOK() brings it back.
void CFileTypesListPropPage::OnRemoveTemplate() {
    const int row = m_templates->currentIndex();
    if (row < 0 || row >= static_cast<int>(m_config->ProjectTypes.size()) ||
        m_config->ProjectTypes[static_cast<size_t>(row)].Path.empty())
        return;
    const std::string path = m_config->ProjectTypes[static_cast<size_t>(row)].Path;
    // Only Yes goes on. No, Cancel and closing the box all keep the template.
    if (gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Alerta"),
                           QStringLiteral("Borrar template [%1]").arg(QString::fromStdString(common::GetFileNameExt(path))),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this) != QMessageBox::Yes)
        return;
    // The file goes first, and if that fails the record and the row stay, so the page still lists
    // what is on the disk.
    if (!projects::RemoveTemplate(path, m_config->PluginFolderHeld())) {
        gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("No se puede eliminar"),
                           QMessageBox::Ok, this);
        return;
    }
    m_config->ProjectTypes.erase(m_config->ProjectTypes.begin() + row);
    m_templates->removeItem(row);
    m_templatesChanged = true;
    // Selects the template that moved into the freed row, or the new last one: removing row 2 of
    // three leaves two rows and selects row 1. With none left, LoadSelected() finds no row and the
    // page is greyed.
    if (m_templates->count() > 0)
        m_templates->setCurrentIndex(std::min(row, m_templates->count() - 1));
    LoadSelected();
    ShowTemplate();
    m_templateChanged = false;
}

// The texts are checked only if OnOK() would write them, so an unedited template cannot hold up
// the sheet.
bool CFileTypesListPropPage::CheckValues() { return !m_templateChanged || m_current.path.empty() || CheckTyped(); }

// Writes the pending edits of the shown template, if there are any. The former file content and
// record are collected before the write, since WriteTemplate() replaces both.
bool CFileTypesListPropPage::OnOK() {
    // Forgets what an earlier OK kept. If this one writes nothing, UndoOK() must not put back an
    // older state.
    m_writtenByOK.reset();
    if (m_templateChanged && !m_current.path.empty()) {
        if (!CheckTyped())
            return false;
        TakeInput();
        // Kept until the store of the whole sheet is done: a later part that fails puts it back.
        const int i = m_config->FindProjectType(m_current.path);
        platform::Result<std::string> former = platform::ReadWholeFile(m_current.path);
        // ENOENT means that there was no file, which is no obstacle: undoing then means removing
        // the one written now. After any other read error the former content is unknown and could
        // not be put back, so nothing is written.
        const bool existed = former || former.GetError().SystemCode() != ENOENT;
        if (!former && existed) {
            gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                               QStringLiteral("No se puede guardar\n") +
                                   QString::fromStdString(common::SpanishErrorText(former.GetError())),
                               QMessageBox::Ok, this);
            return false;
        }
        // Holds everything UndoOK() needs. A template without a record gets an empty one here, and
        // it goes unused unless a record for the path is found later.
        m_writtenByOK = WrittenByOK{m_current.path, existed, existed ? std::move(*former) : std::string(),
                                    i != -1 ? m_config->ProjectTypes[static_cast<size_t>(i)] : CBkTemplateInfo{}};
        // Changed until the file holds it: a second OK tries again rather than dropping the edit.
        if (!WriteTemplate(m_current)) {
            // The write failed, so there is nothing of this OK for UndoOK() to take back.
            m_writtenByOK.reset();
            TellWriteFailed(m_current);
            m_templates->setFocus();
            return false;
        }
        m_templateChanged = false;
    }
    return true;
}

// Does nothing unless the last OnOK() wrote a template, so the sheet can call it on every page
// without asking first.
platform::Status CFileTypesListPropPage::UndoOK() {
    if (!m_writtenByOK)
        return {};
    // The kept state is moved out and cleared first, so a second call cannot put it back again.
    const WrittenByOK written = std::move(*m_writtenByOK);
    m_writtenByOK.reset();
    // Still to be written by the next OK, with what the page shows.
    m_templateChanged = true;
    // A file that existed gets its former bytes back, and one that OK created is removed. On
    // failure the record is left as it is, because it still describes the file that stayed
    // written.
    if (platform::Status putBack = written.existed ? platform::WriteFileAtomic(written.path, written.bytes)
                                                   : platform::RemoveFile(written.path);
        !putBack)
        return putBack;
    // The record is looked up again by its path, not by a remembered index, and is restored only
    // after the file, so that both describe the same state.
    if (const int i = m_config->FindProjectType(written.path); i != -1)
        m_config->ProjectTypes[static_cast<size_t>(i)] = written.record;
    return {};
}
