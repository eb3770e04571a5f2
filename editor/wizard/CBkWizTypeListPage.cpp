/*
 * Keeps a two-column list of file types in one of two modes read from the folder pass. In template
 * mode the rows come from a template or a type group, start ticked, and the sheet later turns them
 * into a root's types. In custom mode row n shows entry n of the pass's own list, and the add,
 * edit and delete handlers use a row number as a list index, so a change must reach both or the
 * rows must be filled again. FillForTypeId switches between the modes, and changes of the list or
 * its ticks end in UpdateButtons, where a derived page can react.
 */
#include "editor/wizard/CBkWizTypeListPage.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "editor/wizard/CBkProjectWizard.h"
#include "gui/filetypes/CFileTypeEditDialog.h"
#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "gui/filetypes/MaskButtonTips.h"
#include "gui/widgets/CImageButtonWithStyle.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/ListKeys.h"
#include "gui/widgets/MessageBox.h"
#include "projects/filetypes/FileMask.h"
#include "projects/filetypes/RegisteredFileTypes.h"

namespace {

// The number of a type the user adds to the custom include list.
constexpr int32_t kCustomIncludeFlags = 34;

CImageButtonWithStyle* IconButton(QWidget* parent, int id, const char* caption, const char* theme,
                                  QStyle::StandardPixmap fallback) {
    auto* button = gui::WithId(new CImageButtonWithStyle(QString::fromUtf8(caption), parent), id);
    button->SetImage(QIcon::fromTheme(QString::fromLatin1(theme), parent->style()->standardIcon(fallback)));
    // A push button in a dialog is auto-default unless told otherwise, and Enter could then press
    // it instead of the wizard's own button.
    button->setAutoDefault(false);
    return button;
}

// The icon of a type: a group's mask may hold several masks; the first one gives it.
std::string IconNameOf(const std::string& mask) {
    const std::vector<std::string_view> parts = projects::SplitMasks(mask);
    // A mask that splits into no parts is used whole, so front() is never called on an empty
    // vector.
    return parts.empty() ? mask : std::string(parts.front());
}

}  // namespace

// Besides answering the list, this is called by FillForTypeId after a template fill, so the label
// and the buttons match the new rows. With 3 of 12 rows ticked the label reads "Selected (3 from
// 12)"; with none ticked it goes back to a prompt.
void CBkWizTypeListPage::SelectionCounter::OnCheckChanged() {
    const int ticked = m_page.m_list->GetCheckedCount();
    if (ticked > 0)
        m_page.m_label->setText(QStringLiteral("Selected (%1 from %2)").arg(ticked).arg(m_page.m_list->topLevelItemCount()));
    else
        m_page.m_label->setText(m_page.m_include ? QStringLiteral("Select filemasks") : QStringLiteral("Elegir Extensión"));
    m_page.UpdateButtons();
}

// Builds the controls for both modes at once; FillForTypeId later shows the ones that suit the
// mode. The list itself is left empty here.
CBkWizTypeListPage::CBkWizTypeListPage(CBkWizPass& pass, bool include, int dialogId, const QString& caption,
                                       const QString& title, QWidget* parent)
    : CBkWizPage(dialogId, caption, parent), m_pass(pass), m_include(include) {
    SetTitle(title);
    gui::SetMaskButtonTips(m_tips, include, kAdd, kEdit, kDelete);
    m_icons.SetImageList(&m_images);
    m_icons.Create(false);

    QWidget* body = Body();
    m_label = gui::WithId(new QLabel(QStringLiteral("Elegir Componentes"), body), kLabel);
    m_selectAll = gui::WithId(new QPushButton(QStringLiteral("Seleccionar Todo"), body), kSelectAll);
    m_clear = gui::WithId(new QPushButton(QStringLiteral("Limpiar"), body), kClear);
    for (QPushButton* button : {m_selectAll, m_clear})
        button->setAutoDefault(false);
    // m_list is created further down; the lambdas read it through `this` only when a button is
    // clicked, so the order does no harm.
    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_list->CheckAll(CCheckListCtrl::kChecked); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_list->CheckAll(CCheckListCtrl::kUnchecked); });
    m_add = IconButton(body, kAdd, "Agregar", "list-add", QStyle::SP_FileDialogNewFolder);
    m_edit = IconButton(body, kEdit, "Editar", "document-edit", QStyle::SP_FileDialogDetailedView);
    m_delete = IconButton(body, kDelete, "Borrar", "list-remove", QStyle::SP_TrashIcon);
    connect(m_add, &QPushButton::clicked, this, &CBkWizTypeListPage::OnAdd);
    connect(m_edit, &QPushButton::clicked, this, &CBkWizTypeListPage::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CBkWizTypeListPage::OnDelete);

    m_list = gui::WithId(new CCheckListCtrl(body), kList);
    m_list->SetChangeListener(&m_SelectionCounter);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setUniformRowHeights(true);
    m_list->setIconSize(QSize(16, 16));
    m_list->setHeaderLabels({QStringLiteral("Descripción"), QStringLiteral("Extensión")});
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setColumnWidth(1, 80);
    // The keys and the double click stay connected in template mode too, which is why the handlers
    // test the mode themselves instead of relying on the hidden buttons.
    gui::HandleInsertDeleteKeys(m_list, [this] { OnAdd(); }, [this] { OnDelete(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });

    m_topRow = new QHBoxLayout;
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(m_label, 1);
    labelRow->addWidget(m_selectAll);
    labelRow->addWidget(m_clear);
    labelRow->addWidget(m_add);
    labelRow->addWidget(m_edit);
    labelRow->addWidget(m_delete);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_topRow);
    layout->addLayout(labelRow);
    layout->addWidget(m_list, 1);
    m_list->setFocus();
}

bool CBkWizTypeListPage::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_tips.OnNeedText(this, static_cast<QHelpEvent*>(event)))
        return true;
    return CBkWizPage::event(event);
}

bool CBkWizTypeListPage::IsCustomMode() const { return m_pass.m_nWizMode == CBkProjectWizard::kModeCustom; }

// Gives the pass's own list, not a copy: an edit on the page changes the pass at once, with no
// later step to store it. It is const only because the pass is held by reference.
CBkFileTypeList& CBkWizTypeListPage::CustomList() const {
    CBkFolderItem& custom = m_pass.m_CustomFolder;
    return m_include ? custom.IncludeList : custom.ExcludeList;
}

void CBkWizTypeListPage::FillRootTypes(CBkFolderItem& folder) {
    // In a custom pass the whole list is assigned and ticks play no part. m_include picks the same
    // side in the source and the target, so an include page leaves the folder's ExcludeList as it
    // was.
    if (IsCustomMode())
        (m_include ? folder.IncludeList : folder.ExcludeList) = CustomList();
    else
        Sheet()->FillRootMasks(*m_list, folder, m_include);
}

void CBkWizTypeListPage::SetListInForce(bool inForce) {
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* control : {static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_label),
                             static_cast<QWidget*>(m_selectAll), static_cast<QWidget*>(m_clear),
                             static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_edit),
                             static_cast<QWidget*>(m_delete)})
        control->setEnabled(inForce);
}

// Only the row id is compared, not the mode, so the pass's mode must already suit the row when
// this is called. The id starts at -1, so the first call with a real row always fills the list.
void CBkWizTypeListPage::FillForTypeId(int typeId) {
    if (typeId == m_nPreparedId)
        return;
    const bool custom = IsCustomMode();
    m_selectAll->setVisible(!custom);
    m_clear->setVisible(!custom);
    m_add->setVisible(custom);
    m_edit->setVisible(custom);
    m_delete->setVisible(custom);
    m_list->SetCheckEnabled(!custom);
    if (custom) {
        m_label->setText(m_include ? QStringLiteral("Agregar Extensión existente o manual")
                                   : QStringLiteral("Agregar extensión existente o manual"));
        FillCustomRows();
        SelectRow(0);
    } else {
        m_label->setText(m_include ? QStringLiteral("Elegir Extensión") : QStringLiteral("Elegir extensión"));
        FillFromTemplate(typeId);
    }
    // Recorded before the buttons are updated, so that an UpdateButtons override asking PreparedId
    // gets the new row and not the one before.
    m_nPreparedId = typeId;
    if (custom)
        UpdateButtons();
    else
        m_SelectionCounter.OnCheckChanged();
}

void CBkWizTypeListPage::FillFromTemplate(int typeId) {
    m_list->clear();
    m_icons.Create(false);
    CBkProjectWizard* sheet = Sheet();
    const CFileTypeGroup* group = m_include ? sheet->IncludeGroupOf(typeId) : sheet->ExcludeGroupOf(typeId);
    // Without a group the list stays empty; FillForTypeId still records the row as prepared.
    if (!group)
        return;
    // A group that names a source takes its types from that template. When it names none, or the
    // sheet gives back no template, the group's own description and mask pairs are used instead,
    // with an empty extra text and flags 0.
    if (const CBkProjectTemplate* held = group->Source.empty() ? nullptr : sheet->HoldTemplate(group->Source)) {
        for (const CBkFileType& type : m_include ? held->IncludeTypes : held->ExcludeTypes)
            InsertRow(m_list->topLevelItemCount(), type, type.mask);
    } else {
        for (const auto& [description, mask] : group->Types)
            InsertRow(m_list->topLevelItemCount(), CBkFileType{description, mask, {}, 0}, IconNameOf(mask));
    }
    // Each template row starts ticked, so leaving the page untouched selects all the types.
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        m_list->topLevelItem(row)->setCheckState(0, Qt::Checked);
}

// Appends in list order, which is what makes row numbers and list indexes agree. The old selection
// is lost with the old rows, so callers select a row afterwards.
void CBkWizTypeListPage::FillCustomRows() {
    m_list->clear();
    m_icons.Create(false);
    for (const CBkFileType& type : CustomList())
        InsertRow(m_list->topLevelItemCount(), type, type.mask);
}

void CBkWizTypeListPage::ShowRow(QTreeWidgetItem* row, const CBkFileType& type, const std::string& iconName) {
    row->setText(0, QString::fromStdString(type.description));
    row->setText(1, QString::fromStdString(type.mask));
    row->setIcon(0, m_images.GetIcon(m_icons.GetIconIndex(iconName)));
}

void CBkWizTypeListPage::InsertRow(int index, const CBkFileType& type, const std::string& iconName) {
    auto* row = new QTreeWidgetItem;
    // The texts and the icon are set while the row is still outside the tree, so filling it raises
    // no item-changed signals from the widget.
    ShowRow(row, type, iconName);
    m_list->insertTopLevelItem(index, row);
}

// A row out of range is ignored, and callers count on it: OnAdd passes -1 when nothing was added,
// and OnDelete passes -1 when the last remaining row has gone.
void CBkWizTypeListPage::SelectRow(int row) {
    if (row < 0 || row >= m_list->topLevelItemCount())
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item);
    m_list->setFocus();
}

int CBkWizTypeListPage::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // The list allows a single selection, so the first selected item is the only one.
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.front());
}

void CBkWizTypeListPage::FillDescription(CBkFileType& type) {
    if (type.description.empty())
        RegisteredFileTypes::Get()->Types.FindByExtension(type.mask, type.description);
}

void CBkWizTypeListPage::OnAdd() {
    if (!IsCustomMode())
        return;
    CBkProjectWizard* sheet = Sheet();
    CFileTypeSelectDialog* chooser = m_include ? sheet->IncludeChooser() : sheet->ExcludeChooser();
    if (!chooser)
        return;
    CBkFileTypeList& list = CustomList();
    CFileTypeSelectDialog::Request request;
    request.targetList = &list;
    if (m_include)
        request.customType.flags = kCustomIncludeFlags;
    // The chooser takes this page as its parent while it shows; it belongs to the sheet and must
    // stay with it.
    QWidget* keeper = chooser->parentWidget();
    const int chosen = chooser->Choose(request, this);
    // Done before the result is looked at, so a cancelled choice gives the chooser back too. The
    // window flags are passed because setParent without them drops the window type and would turn
    // the dialog into an embedded child.
    chooser->setParent(keeper, chooser->windowFlags());
    if (chosen != QDialog::Accepted)
        return;
    int select = -1;
    // Group 0 yields one type the user entered; other groups yield a set of types.
    if (chooser->SelectedGroup() == 0) {
        CBkFileType type = chooser->CustomType();
        FillDescription(type);
        // An exclude entry keeps just its description and its mask in lower case; extra text and
        // flags are cleared.
        if (!m_include) {
            type.mask = projects::LowerText(type.mask);
            type.extraText.clear();
            type.flags = 0;
        }
        // The row goes in at the position the sorted insert gave, so no refill is needed.
        select = list.InsertSorted(type);
        InsertRow(select, list[select], list[select].mask);
    } else {
        // Masks already in the list are skipped. Several inserts may shift rows, hence the refill;
        // `select` holds the position of the last insert, which no later one can move, or -1 when
        // all were skipped.
        for (const CBkFileType& type : chooser->Result())
            if (list.Find(type.mask) < 0)
                select = list.InsertSorted(type);
        FillCustomRows();
    }
    SelectRow(select);
    UpdateButtons();
}

void CBkWizTypeListPage::OnEdit() {
    const int index = SelectedRow();
    CBkFileTypeList& list = CustomList();
    if (!IsCustomMode() || index < 0 || index >= list.GetSize())
        return;
    CFileTypeEditDialog dialog(QStringLiteral("Editar archivo"), list[index], &list, index, m_include, this);
    if (dialog.exec() == QDialog::Accepted) {
        CBkFileType type = dialog.Item();
        FillDescription(type);
        // The edited type may sort elsewhere. If entry 4 moves to 1, the entries from 1 to 4 all
        // change places, so the rows are filled again; if it stays, redrawing its own row is
        // enough.
        const int moved = list.ReplaceSorted(index, type);
        if (moved == index) {
            ShowRow(m_list->topLevelItem(index), list[index], list[index].mask);
        } else {
            FillCustomRows();
            SelectRow(moved);
        }
        UpdateButtons();
    }
    m_list->setFocus();
}

void CBkWizTypeListPage::OnDelete() {
    const int index = SelectedRow();
    CBkFileTypeList& list = CustomList();
    if (!IsCustomMode() || index < 0 || index >= list.GetSize())
        return;
    const QString text = m_include ? QStringLiteral("Eliminar este tipo de archivo") : QStringLiteral("Eliminar este tipo de extensión");
    const QString caption = m_include ? QStringLiteral("Alerta") : QStringLiteral("Alerta!");
    // Only Yes deletes; No and Cancel leave the list and its row alone.
    if (gui::AskMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                           this) == QMessageBox::Yes) {
        list.RemoveAt(index);
        // takeTopLevelItem hands ownership to the caller, so the row must be deleted here.
        delete m_list->takeTopLevelItem(index);
        // Selects the row that moved up, or the new last one: deleting row 2 of three gives min(2,
        // 1) = 1. Deleting the only row gives -1, which SelectRow ignores.
        SelectRow(std::min(index, m_list->topLevelItemCount() - 1));
        UpdateButtons();
    }
    m_list->setFocus();
}
