/*
 * Shows the include or exclude masks of the bound folder entry and changes them at the user's
 * word. A page reaches its masks through Entry() and List(), so without a bound entry there is
 * nothing to edit. Buttons, double click and keys lead to AddMask, EditMask or DeleteMask, which
 * change the entry's list, bring the rows in line with it and end in Rematch, so that the owner's
 * file list follows. Row numbers double as list indexes, and a change has to keep the two in step.
 * SaveData(false) loads a page from the entry.
 */
#include "editor/folders/CPropBkMasks.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "editor/folders/CBkFolderEditorHost.h"
#include "editor/folders/CPropBkFolder.h"
#include "gui/filetypes/CFileTypeEditDialog.h"
#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "gui/filetypes/MaskButtonTips.h"
#include "gui/widgets/CImageButtonWithStyle.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/filetypes/FileMask.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/stored/TypedValues.h"

namespace editor {

// The letters come out in table order, whatever the caller combined: 0x2A (0x02, 0x08 and 0x20)
// gives "DCO". Bits outside the table are ignored, and 0 gives an empty text.
std::string OptionLetters(int32_t flags) {
    std::string letters;
    for (const auto& [bit, letter] : {std::pair{0x02, 'D'}, {0x04, 'N'}, {0x08, 'C'}, {0x20, 'O'}, {0x40, 'H'}})
        if ((flags & bit) != 0)
            letters += letter;
    return letters;
}

}  // namespace editor

namespace {

// The caption is read as UTF-8, the theme name as Latin-1; `fallback` is drawn where the icon
// theme lacks the name. Without autoDefault(false), Enter in a surrounding dialog could press the
// button.
CImageButtonWithStyle* IconButton(QWidget* parent, int id, const char* caption, const char* theme, QStyle::StandardPixmap fallback) {
    auto* button = new CImageButtonWithStyle(QString::fromUtf8(caption), parent);
    gui::SetControlId(button, id);
    button->SetImage(QIcon::fromTheme(QString::fromLatin1(theme), parent->style()->standardIcon(fallback)));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Builds the list and the button column but puts neither in a layout: the derived constructor does
// that. `include` also decides whether there is a third column, which ShowRow must match.
CPropBkMaskPage::CPropBkMaskPage(bool include, QWidget* parent) : CPropBkShape(parent), m_include(include) {
    gui::SetMaskButtonTips(m_tips, include, kAdd, kEdit, kDelete);
    m_icons.SetImageList(&m_images);
    m_icons.Create(false);

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setUniformRowHeights(true);
    m_list->header()->setSectionsClickable(false);
    QStringList titles{QStringLiteral("Extensión"), QStringLiteral("Descripción")};
    if (include)
        titles << QStringLiteral("ChangeBy");
    m_list->setHeaderLabels(titles);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 150);
    if (include)
        m_list->setColumnWidth(2, 65);
    // Lets eventFilter see the Insert and Delete keys while the list has the focus.
    m_list->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { EditMask(); });

    m_buttons = new QWidget(this);
    auto* buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_add = IconButton(m_buttons, kAdd, "Agregar", "list-add", QStyle::SP_FileDialogNewFolder);
    m_edit = IconButton(m_buttons, kEdit, "Editar", "document-edit", QStyle::SP_FileDialogDetailedView);
    m_delete = IconButton(m_buttons, kDelete, include ? "Eliminar" : "Borrar", "list-remove", QStyle::SP_TrashIcon);
    for (QPushButton* button : {static_cast<QPushButton*>(m_add), static_cast<QPushButton*>(m_edit),
                                static_cast<QPushButton*>(m_delete)})
        buttons->addWidget(button);
    buttons->addStretch();
    connect(m_add, &QPushButton::clicked, this, [this] {
        AddMask({});
        // AddMask has several early returns and leaves the focus alone, so its callers give it
        // back to the list. EditMask and DeleteMask do this themselves.
        m_list->setFocus();
    });
    connect(m_edit, &QPushButton::clicked, this, [this] { EditMask(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteMask(); });
}

// Only tooltip requests that m_tips answers stop here; other events take the base class's way.
bool CPropBkMaskPage::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_tips.OnNeedText(this, static_cast<QHelpEvent*>(event)))
        return true;
    return CPropBkShape::event(event);
}

// Returning true keeps the key from the list itself; keys other than Insert and Delete pass on to
// it unchanged.
bool CPropBkMaskPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            AddMask({});
            m_list->setFocus();
            return true;
        }
        if (key == Qt::Key_Delete) {
            DeleteMask();
            return true;
        }
    }
    return CPropBkShape::eventFilter(watched, event);
}

CBkFolderItem* CPropBkMaskPage::Entry() const { return m_owner ? m_owner->BoundEntry() : nullptr; }

// Points into the bound entry, not at a copy, so a change through it is a change of the project's
// data. It is asked for anew in each operation and thus follows the owner's binding.
CBkFileTypeList* CPropBkMaskPage::List() const {
    CBkFolderItem* entry = Entry();
    if (!entry)
        return nullptr;
    return m_include ? &entry->IncludeList : &entry->ExcludeList;
}

void CPropBkMaskPage::Rematch(unsigned flags) const {
    if (m_owner)
        m_owner->FillFileList(flags);
}

// The lookup's return value is dropped: the result is whatever text the lookup has put in
// `description`.
std::string CPropBkMaskPage::RegisteredDescription(const std::string& mask) {
    std::string description;
    RegisteredFileTypes::Get()->Types.FindByExtension(mask, description);
    return description;
}

void CPropBkMaskPage::ShowRow(QTreeWidgetItem* row, const CBkFileType& type) {
    row->setText(0, QString::fromStdString(type.mask));
    row->setIcon(0, m_images.GetIcon(m_icons.GetIconIndex(type.mask)));
    row->setText(1, QString::fromStdString(type.description));
    if (m_include)
        row->setText(2, QString::fromStdString(editor::OptionLetters(type.flags)));
}

// A row out of range is ignored, and callers count on it: FillMaskList passes 0 for an empty list,
// AddMask passes -1 when nothing was added.
void CPropBkMaskPage::SelectRow(int row) {
    if (row < 0 || row >= m_list->topLevelItemCount())
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item);
}

// Adds the rows in list order, which makes row n stand for list entry n. The old rows go before
// the list is looked up, so a page without a bound entry ends up empty.
void CPropBkMaskPage::FillMaskList() {
    m_list->clear();
    m_icons.Create(false);
    const CBkFileTypeList* list = List();
    if (!list)
        return;
    for (int i = 0; i < list->GetSize(); ++i) {
        auto* row = new QTreeWidgetItem(m_list);
        ShowRow(row, (*list)[i]);
    }
    SelectRow(0);
}

// Needs a bound entry, since List() is used unchecked; AddMask has made sure of it. Returns the
// place the sorted insert gave the type.
int CPropBkMaskPage::InsertDirectly(const std::string& mask) {
    CBkFileType type;
    type.mask = mask;  // a file's own name keeps its case: it matches that file alone
    type.description = mask;
    type.flags = m_include ? CFileTypeEditDialog::kNewTypeFlags : 0;
    return List()->InsertSorted(type);
}

// A whole name that is no valid type mask is stored directly; everything else goes through the
// chooser, as a custom type or as registered types. Both ways end in a refilled list, the new row
// selected and a rematch. Refusal, cancel or a known whole name leaves the list as it was.
void CPropBkMaskPage::AddMask(const std::string& mask, bool exactName) {
    CBkFileTypeList* list = List();
    if (!list)
        return;
    if (const platform::Status typed = projects::CheckFileTypeText(mask, exactName ? "El nombre de archivo" : "La máscara");
        !typed) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Add new file type"),
                           QString::fromStdString(common::SpanishErrorText(typed.GetError())), QMessageBox::Ok, this);
        return;
    }
    int select = -1;
    // "*.txt" has a wildcard and goes to the chooser. "Makefile" has none, is tested in lower case
    // as "makefile", and is inserted directly if that is not accepted as a type mask.
    const bool wholeName = !mask.empty() && mask.find_first_of("*?") == std::string::npos;
    if (wholeName && projects::CheckTypeMask(projects::LowerText(mask)) != projects::TypeMaskCheck::Ok) {
        // A file named without an extension: the chooser takes only types, so the name goes in as it is.
        if (list->Find(mask) >= 0)
            return;
        // Reached only when Find has not met the name, so the same name is not listed twice.
        select = InsertDirectly(mask);
        FillMaskList();
    } else {
        // Without an owner, a host or a chooser there is no way to ask, and the call ends with
        // nothing changed.
        CFileTypeSelectDialog* chooser = m_owner && m_owner->Host() ? m_owner->Host()->Chooser(m_include) : nullptr;
        if (!chooser)
            return;
        CFileTypeSelectDialog::Request request;
        request.targetList = list;
        request.customType.mask = mask;
        request.customType.flags = m_include ? CFileTypeEditDialog::kNewTypeFlags : 0;
        if (!mask.empty())
            request.customType.description = RegisteredDescription(mask);
        // The chooser takes this page as its parent while it shows; it belongs to the task monitor
        // and must not go with the page.
        QWidget* keeper = chooser->parentWidget();
        const int chosen = chooser->Choose(request, this);
        // Done before the result is looked at, so a cancelled choice restores the parent too. The
        // flags are passed along because setParent with a parent alone would drop the window flags
        // and turn the dialog into a child widget.
        chooser->setParent(keeper, chooser->windowFlags());
        if (chosen != QDialog::Accepted)
            return;
        // Group 0 means the user's own type, read from CustomType(); for other groups the chosen
        // types come from Result().
        if (chooser->SelectedGroup() == 0) {
            CBkFileType type = chooser->CustomType();
            if (type.description.empty())
                type.description = RegisteredDescription(type.mask);
            // An exclude mask carries no options, so whatever the chooser filled in is cleared.
            if (!m_include) {
                type.flags = 0;
                type.extraText.clear();
            }
            // A file's own name stands for that file alone, with its case (the chooser lower-cases
            // what it takes), and a "*" or "?" in it is not a pattern.
            if (exactName && type.mask == projects::LowerText(mask)) {
                // With the name "Read*Me.txt" the chooser gives back "read*me.txt", which equals
                // the lowered name, so the original spelling is stored with kExactName. If the
                // user typed another mask in the chooser, the two differ and it stays an ordinary
                // mask.
                type.mask = mask;
                type.flags |= CBkFileType::kExactName;
            }
            select = list->InsertSorted(type);
        } else {
            // Types already listed are skipped. `select` ends as the place of the last one
            // inserted, which no later insert can shift; if all were known it stays -1.
            for (const CBkFileType& type : chooser->Result())
                if (list->Find(type.mask) < 0)
                    select = list->InsertSorted(type);
        }
        FillMaskList();
    }
    // Has to follow FillMaskList, which selects the first row; with -1 that selection stands.
    SelectRow(select);
    Rematch(m_include ? CPropBkFolder::kRematchUnincluded : CPropBkFolder::kRematchUnexcluded);
}

// Also checks the row against the list's size, so callers may use the result as an index into
// List() without a further test.
int CPropBkMaskPage::SelectedIndex() const {
    const CBkFileTypeList* list = List();
    const int index = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    return list && index >= 0 && index < list->GetSize() ? index : -1;
}

// `current` is the row of the entry being edited only because rows and list share their order. The
// dialog gets the list together with the entry's own index in it.
void CPropBkMaskPage::EditMask() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    CBkFileTypeList* list = List();
    QTreeWidgetItem* current = m_list->topLevelItem(index);
    CFileTypeEditDialog dialog(QStringLiteral("Edit file type"), (*list)[index], list, index, m_include, this);
    if (dialog.exec() == QDialog::Accepted) {
        CBkFileType type = dialog.Item();
        if (type.description.empty())
            type.description = RegisteredDescription(type.mask);
        if (!m_include)
            type.flags = 0;
        // A new mask may sort elsewhere. If the place is unchanged, redrawing one row is enough;
        // if entry 2 moves to 0, the entries between shift as well and the rows are rebuilt.
        const int moved = list->ReplaceSorted(index, type);
        if (moved == index) {
            ShowRow(current, (*list)[index]);
        } else {
            FillMaskList();
            SelectRow(moved);
        }
        // An edited mask can let go of files it used to match and match others, so neither of the
        // narrower flags would do.
        Rematch(CPropBkFolder::kRematchAll);
    }
    m_list->setFocus();
}

void CPropBkMaskPage::DeleteMask() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    CBkFileTypeList* list = List();
    const QString text = QStringLiteral("Do you want to DETETE file type [%1]").arg(m_list->topLevelItem(index)->text(0));
    if (gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), text,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this) == QMessageBox::Yes) {
        // Entry and row are removed together; with only one gone, later rows would point at the
        // wrong entries.
        list->RemoveAt(index);
        delete m_list->takeTopLevelItem(index);
        // Selects the row that moved up, or the new last one: after deleting row 3 of four, min(3,
        // 2) gives 2. After the only row it gives -1, which SelectRow ignores.
        SelectRow(std::min(index, m_list->topLevelItemCount() - 1));
        // The reverse of AddMask: removing an include mask passes the flag that adding an exclude
        // mask passes, and the other way round.
        Rematch(m_include ? CPropBkFolder::kRematchUnexcluded : CPropBkFolder::kRematchUnincluded);
    }
    m_list->setFocus();
}

CPropBkIncludeMasks::CPropBkIncludeMasks(QWidget* parent) : CPropBkMaskPage(true, parent) {
    gui::SetControlId(m_list, kMaskList);
    m_methods = new QButtonGroup(this);
    auto* methods = new QHBoxLayout;
    // The ids run 0, 1, 2 in table order and are cast to and from projects::IncludeMethod, so the
    // order of the table must not change.
    int id = 0;
    for (const auto& [control, text] : {std::pair{kSelected, "Seleccionado"}, {kAll, "Todo"}, {kDisabled, "Deshabilitar"}}) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setCheckable(true);
        button->setAutoDefault(false);
        gui::SetControlId(button, control);
        m_methods->addButton(button, id++);
        methods->addWidget(button);
    }
    m_methods->setExclusive(true);
    m_methods->button(0)->setChecked(true);
    // idClicked comes from a user's click, not from setChecked, so loading a page does not run
    // ApplyMethod.
    connect(m_methods, &QButtonGroup::idClicked, this, [this](int method) { ApplyMethod(method); });
    m_subFolders = new QCheckBox(QStringLiteral("Incluir Subcarpetas"), this);
    gui::SetControlId(m_subFolders, kSubFolders);
    // Ticked only where no other root reads what the folder's sub-folders would add.
    connect(m_subFolders, &QCheckBox::clicked, this, [this](bool on) {
        // Unticking needs no check. setChecked does not emit clicked, so taking the tick back does
        // not lead here again.
        if (on && Owner() && !Owner()->CheckEntryAsShown())
            m_subFolders->setChecked(false);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(methods);
    auto* body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addWidget(m_buttons);
    layout->addLayout(body, 1);
    layout->addWidget(m_subFolders);
}

// Without a bound entry there is nothing to load or store, and that counts as success. On loading,
// a method without a button leaves the buttons as they are.
bool CPropBkIncludeMasks::SaveData(bool save) {
    CBkFolderItem* entry = Entry();
    if (!entry)
        return true;
    if (save) {
        entry->bRecursive = m_subFolders->isChecked();
        entry->iIncludeMethod = static_cast<projects::IncludeMethod>(GetIncludeMethod());
    } else {
        m_subFolders->setChecked(entry->bRecursive);
        if (QAbstractButton* method = m_methods->button(static_cast<int>(entry->iIncludeMethod)))
            method->setChecked(true);
        FillMaskList();
    }
    return true;
}

// checkedId() is -1 when no button is checked; that is reported as method 0.
int CPropBkIncludeMasks::GetIncludeMethod() const { return std::max(m_methods->checkedId(), 0); }

// Checking a button in code emits no idClicked, hence the direct call of ApplyMethod. A number
// without a button is ignored.
void CPropBkIncludeMasks::SetIncludeMethod(int method) {
    if (QAbstractButton* button = m_methods->button(method)) {
        button->setChecked(true);
        ApplyMethod(method);
    }
}

// The button is already down when this runs, while the entry still holds the old method. A refusal
// therefore has to put the button back, and the entry must be changed before the file list and the
// node mark are refreshed.
void CPropBkIncludeMasks::ApplyMethod(int method) {
    CBkFolderItem* entry = Entry();
    // A folder left out and now read again may not be read by another root too.
    constexpr int kLeftOut = static_cast<int>(projects::IncludeMethod::FolderExcluded);
    if (entry && entry->iIncludeMethod == projects::IncludeMethod::FolderExcluded && method != kLeftOut && Owner() &&
        !Owner()->CheckEntryAsShown()) {
        m_methods->button(kLeftOut)->setChecked(true);
        return;
    }
    if (entry)
        entry->iIncludeMethod = static_cast<projects::IncludeMethod>(method);
    Rematch(0);
    if (CPropBkFolder* owner = Owner())
        owner->ShowNodeMark();
}

// Empties the controls only; the bound entry keeps its masks and settings.
void CPropBkIncludeMasks::ClearPage() {
    m_list->clear();
    m_methods->button(0)->setChecked(true);
    m_subFolders->setChecked(false);
}

CPropBkExcludeMasks::CPropBkExcludeMasks(QWidget* parent) : CPropBkMaskPage(false, parent) {
    gui::SetControlId(m_list, kMaskList);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_buttons);
}

// Saving has nothing to do, as the mask operations have already written to the entry.
bool CPropBkExcludeMasks::SaveData(bool save) {
    if (!save)
        FillMaskList();
    return true;
}
