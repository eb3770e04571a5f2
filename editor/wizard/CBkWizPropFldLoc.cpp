/*
 * Edits the folder list of the wizard's pass through a two-column tree and the add-folder dialog.
 * The pass's vector is the real data and the tree mirrors it row for row, so each change is made
 * to both. On activation Prepare chooses the folder to offer, rebuilds the rows and sets the
 * buttons; after that the add, edit and delete handlers keep things current. Both dialogs hand
 * their input to CheckNotTwice before it is accepted, and Next is offered only while the pass
 * holds a folder.
 */
#include "editor/wizard/CBkWizPropFldLoc.h"

#include <memory>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "common/SystemFolders.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/WizardIcons.h"
#include "editor/window/RootRemovalQuestion.h"
#include "gui/widgets/CBkAddFolderDlg.h"
#include "gui/widgets/CImageButtonWithStyle.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/RootNesting.h"
#include "projects/stored/TypedValues.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CBkWizPropFldLoc::CBkWizPropFldLoc(CBkWizPass& pass, QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Carpetas para Respaldar"), parent), m_pass(pass) {
    SetTitle(QStringLiteral("Seleccionar Carpetas para Respaldar (Backup)"));
    auto* text = new QLabel(
        QStringLiteral("Seleccione la(s) carpeta(s) raíces que se respaldará(n). Pueden ser más de una."));
    text->setWordWrap(true);

    m_list = gui::WithId(new QTreeWidget, kList);
    m_list->setHeaderLabels({QStringLiteral("Ubicación"), QStringLiteral("Subcarpetas")});
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setIconSize(QSize(16, 16));
    // With the last-section stretch off, the path column takes whatever width is left and the
    // subfolder column keeps its 80 pixels.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->resizeSection(1, 80);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });

    const auto makeButton = [](int id, int icon, const QString& caption) {
        auto* button = gui::WithId(new CImageButtonWithStyle(caption), id);
        button->SetImage(editor::WizardIcon(icon));
        // An auto-default button in a dialog can be pressed by Enter; turning this off keeps Enter
        // from opening the folder dialog or the delete question by accident.
        button->setAutoDefault(false);
        return button;
    };
    m_add = makeButton(kAdd, editor::kIconAddFolder, QStringLiteral("Agregar"));
    m_edit = makeButton(kEdit, editor::kIconEditFolder, QStringLiteral("Editar"));
    m_delete = makeButton(kDelete, editor::kIconDeleteFolder, QStringLiteral("Eliminar"));
    connect(m_add, &QPushButton::clicked, this, &CBkWizPropFldLoc::OnAdd);
    connect(m_edit, &QPushButton::clicked, this, &CBkWizPropFldLoc::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CBkWizPropFldLoc::OnDelete);
    m_toolTips.SetToolText(kAdd, "Add folder\nAdd Carpeta");
    m_toolTips.SetToolText(kEdit, "Edit folder\nEdit folder");
    m_toolTips.SetToolText(kDelete, "Delete folder\nDelete folder");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addLayout(buttons);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    layout->addLayout(listRow, 1);
}

bool CBkWizPropFldLoc::event(QEvent* event) {
    // Qt delivers ToolTip events as QHelpEvent, which makes the cast valid. When the map supplies
    // no text, the event goes on to the base class like any other.
    if (event->type() == QEvent::ToolTip && m_toolTips.OnNeedText(this, static_cast<QHelpEvent*>(event)))
        return true;
    return CBkWizPage::event(event);
}

void CBkWizPropFldLoc::OnSetActive() {
    // The rows must be rebuilt before one is selected, because clearing the tree deletes its items
    // and the current row with them.
    Prepare(m_pass.m_nTypeId);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setFocus();
    UpdateButtons();
}

int CBkWizPropFldLoc::OnWizardBack() { return CBkProjectWizard::kPageFldType; }

void CBkWizPropFldLoc::Prepare(int typeId) {
    CBkProjectWizard* sheet = Sheet();
    std::string templateFolder;
    if (m_pass.m_nWizMode == CBkProjectWizard::kModeTemplate) {
        const CFileTypeGroup* group = sheet->IncludeGroupOf(typeId);
        if (!group)
            return;
        // A group without a source has no template to ask, so templateFolder stays empty and the
        // documents folder is used below.
        if (const CBkProjectTemplate* held = group->Source.empty() ? nullptr : sheet->HoldTemplate(group->Source))
            templateFolder = held->BkPath;
    }
    // The folder last entered stays offered while the passes keep to one template row.
    if (typeId != m_nPreparedId) {
        // Runs when the type id changes, and on the first visit because m_nPreparedId starts at
        // -1. For example, after a pass with id 7 in which "/data/x" was added, another pass with
        // id 7 still offers "/data/x", while one with id 8 works the offer out anew.
        if (!templateFolder.empty()) {
            m_strDefaultFolder = common::ExpandPathMacros(templateFolder);
        } else {
            // If the macro expands to nothing, the offer falls back to "/", so the dialog never
            // starts from an empty path.
            const std::string documents = common::ExpandPathMacros("<MYDOCS>");
            m_strDefaultFolder = documents.empty() ? "/" : common::AddBackslash(documents);
        }
    }
    FillList();
    UpdateButtons();
    m_nPreparedId = typeId;
}

void CBkWizPropFldLoc::FillList() {
    // Rows are made in the order of m_lstFolders, so a row's index is also its index in the
    // vector. OnEdit and OnDelete rely on this; sorting the tree alone would make them change the
    // wrong folder.
    m_list->clear();
    for (const CBkWizFolder& folder : m_pass.m_lstFolders)
        SetRow(new QTreeWidgetItem(m_list), folder.path, folder.bSubFolders);
}

void CBkWizPropFldLoc::SetRow(QTreeWidgetItem* row, const std::string& path, bool subFolders) {
    row->setIcon(0, editor::WizardIcon(editor::kIconFolder));
    row->setText(0, Q(path));
    row->setText(1, subFolders ? QStringLiteral("Si ") : QStringLiteral("No"));
}

void CBkWizPropFldLoc::UpdateButtons() {
    // Next needs at least one folder; Back is offered either way. This has to run again after
    // every change that can make the list empty or no longer empty.
    SetWizardButtons(m_pass.m_lstFolders.empty()
                                  ? CBkProjectWizard::PSWIZB_BACK
                                  : CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
}

bool CBkWizPropFldLoc::CheckNotTwice(const std::string& path, int editedIndex, bool subFolders, QWidget* asking) {
    // Compared as the roots will hold them: ending with "/".
    const std::string folder = common::AddBackslash(path);
    // Looks among the project's roots first, then among the pass's folders. Both sides get the
    // closing "/", so "/home/a" and "/home/a/" count as the same folder.
    bool twice = Project().FindRootByPath(folder) != nullptr;
    const std::vector<CBkWizFolder>& folders = m_pass.m_lstFolders;
    // The entry being edited is skipped, so confirming it unchanged is no duplicate. OnAdd passes
    // -1, which matches no index, and so every listed folder is compared.
    for (size_t i = 0; i < folders.size() && !twice; ++i)
        twice = static_cast<int>(i) != editedIndex && common::AddBackslash(folders[i].path) == folder;
    if (twice) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Alerta"),
                           QStringLiteral("La carpeta [%1] ya es una carpeta raíz del proyecto.").arg(Q(folder)),
                           QMessageBox::Ok, asking);
        return false;
    }
    // A relative path, or one inside or around another root, is refused where it is typed.
    std::vector<projects::ProjectRoot> others = Project().GetRootFolders();
    // The edited entry's old path is left out here too. Otherwise changing "/a" to "/a/b" would be
    // judged as a root nested inside the very entry it replaces.
    for (size_t i = 0; i < folders.size(); ++i)
        if (static_cast<int>(i) != editedIndex)
            others.push_back({folders[i].path, folders[i].bSubFolders});
    if (const platform::Status usable = projects::CheckRootFolder({path, subFolders}, others); !usable) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Alerta"), Q(common::SpanishErrorText(usable.GetError())), QMessageBox::Ok,
                           asking);
        return false;
    }
    // Taken all the same, as the editor does: the folder may be on a drive that is not mounted now.
    if (const platform::Status readable = projects::WarnRootFolderUnreadable(path); !readable)
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Alerta"), Q(common::SpanishErrorText(readable.GetError())),
                           QMessageBox::Ok, asking);
    return true;
}

void CBkWizPropFldLoc::OnAdd() {
    // The check runs while the dialog is open and shows its messages over that dialog, so when
    // exec() returns Accepted the path has already passed.
    CBkAddFolderDlg dialog(CBkAddFolderDlg::kWizardAdd, m_strDefaultFolder, true, this,
                           [this](const std::string& path, bool subFolders, QWidget* asking) {
                               return CheckNotTwice(path, -1, subFolders, asking);
                           });
    if (dialog.exec() != QDialog::Accepted) {
        m_list->setFocus();
        return;
    }
    m_strDefaultFolder = dialog.Path();
    // The folder goes to the end of the vector and its row to the end of the tree, which keeps the
    // two indexes equal without a refill.
    m_pass.m_lstFolders.push_back({dialog.Path(), dialog.SubFolders()});
    auto* row = new QTreeWidgetItem(m_list);
    SetRow(row, dialog.Path(), dialog.SubFolders());
    m_list->setCurrentItem(row);
    m_list->setFocus();
    UpdateButtons();
}

void CBkWizPropFldLoc::OnEdit() {
    QTreeWidgetItem* row = m_list->currentItem();
    const int index = row ? m_list->indexOfTopLevelItem(row) : -1;
    std::vector<CBkWizFolder>& folders = m_pass.m_lstFolders;
    // No current row gives -1, so a call without a selection ends here.
    if (index < 0 || index >= static_cast<int>(folders.size()))
        return;
    // This reference is held while the dialog runs, so nothing may add to or erase from
    // m_lstFolders until it closes; the check callback only reads the vector.
    CBkWizFolder& folder = folders[static_cast<size_t>(index)];
    CBkAddFolderDlg dialog(CBkAddFolderDlg::kWizardEdit, folder.path, folder.bSubFolders, this,
                           [this, index](const std::string& path, bool subFolders, QWidget* asking) {
                               return CheckNotTwice(path, index, subFolders, asking);
                           });
    if (dialog.exec() == QDialog::Accepted) {
        // The number of folders stays the same, so the wizard buttons need no update.
        folder = {dialog.Path(), dialog.SubFolders()};
        SetRow(row, folder.path, folder.bSubFolders);
    }
    m_list->setCurrentItem(row);
    m_list->setFocus();
}

bool CBkWizPropFldLoc::AskDelete(const std::string& path) {
    return editor::AskRemoveRootFolder(this, QStringLiteral("Warning"), QStringLiteral("Desea ELIMINAR la carpeta"), path);
}

void CBkWizPropFldLoc::OnDelete() {
    QTreeWidgetItem* row = m_list->currentItem();
    const int index = row ? m_list->indexOfTopLevelItem(row) : -1;
    std::vector<CBkWizFolder>& folders = m_pass.m_lstFolders;
    // The range tests come first, so the user is asked only when there is a folder to delete.
    if (index >= 0 && index < static_cast<int>(folders.size()) && AskDelete(folders[static_cast<size_t>(index)].path)) {
        folders.erase(folders.begin() + index);
        // Deleting a QTreeWidgetItem also takes it out of its tree. Together with the erase above,
        // this keeps rows and vector aligned.
        delete row;
        const int count = m_list->topLevelItemCount();
        // The selection stays at the same position, or moves to the new last row. Of three rows,
        // deleting index 2 leaves two and selects min(2, 1) = 1; deleting index 0 selects the row
        // that moved up.
        if (count > 0)
            m_list->setCurrentItem(m_list->topLevelItem(std::min(index, count - 1)));
        UpdateButtons();
    }
    m_list->setFocus();
}
