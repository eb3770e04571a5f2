/*
 * Keeps a tree widget and a CBkFileTypeList in step, so that row n of the view is entry n of the
 * list. FillList builds the whole view through InsertRow and SetRow, while OnAdd, OnEdit and
 * OnDelete change the list first and then bring the view after it. The buttons, a double click and
 * the Insert and Delete keys lead to those three handlers, which emit Changed only after an
 * accepted dialog or a confirmed delete. Row pictures are looked up by m_icons and stored in
 * m_images.
 */
#include "gui/filetypes/CFileTypesListSub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/filetypes/CFileTypeEditDialog.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShellWrappers.h"
#include "projects/filetypes/RegisteredFileTypes.h"

namespace gui {

// The letters follow the order of the table, so kByContent together with kByDate gives "DC". Bits
// without a letter are passed over, and with none of the five set the result is empty.
std::string ConditionLetters(int32_t flags) {
    static constexpr std::pair<int32_t, char> kLetters[] = {
        {CBkFileType::kByDate, 'D'},          {CBkFileType::kNewerDateOnly, 'N'},
        {CBkFileType::kByContent, 'C'},       {CBkFileType::kOpenFilesAllowed, 'O'},
        {CBkFileType::kHiddenFilesAllowed, 'H'},
    };
    std::string letters;
    for (const auto& [bit, letter] : kLetters) {
        if (flags & bit)
            letters += letter;
    }
    return letters;
}

}  // namespace gui

CFileTypesListSub::CFileTypesListSub(bool includeMode, QWidget* parent) : QWidget(parent), m_includeMode(includeMode) {
    // m_icons is declared after m_images and so is destroyed first; its destructor still empties
    // the image list through this pointer, so the two members must keep that order.
    m_icons.SetImageList(&m_images);
    m_listView = new QTreeWidget;
    gui::SetControlId(m_listView, kList);
    m_listView->setRootIsDecorated(false);
    m_listView->setAllColumnsShowFocus(true);
    m_listView->setUniformRowHeights(true);
    m_listView->setIconSize(QSize(16, 16));
    QStringList headers{QStringLiteral("Extensión"), QStringLiteral("Descripción")};
    if (m_includeMode)
        headers << QStringLiteral("Condition");
    m_listView->setHeaderLabels(headers);
    m_listView->setColumnWidth(0, 150);
    m_listView->setColumnWidth(1, 200);
    m_listView->header()->setStretchLastSection(true);
    m_listView->installEventFilter(this);
    connect(m_listView, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });

    // These three controls get their parent at once, because in exclude mode they join no layout,
    // yet FillList and ReadControls still use them.
    m_chkSubFolders = new QCheckBox(QStringLiteral("Incluir Sub Carpetas"), this);
    gui::SetControlId(m_chkSubFolders, kSubFolders);
    m_cmbInclusion = new QComboBox(this);
    gui::SetControlId(m_cmbInclusion, kInclusionMode);
    m_cmbInclusion->addItems({QStringLiteral("Seleccionar por extensión"), QStringLiteral("Todos")});
    m_lblInclusion = new QLabel(QStringLiteral("Seleccionar modo de Inclusión"), this);
    gui::SetControlId(m_lblInclusion, kInclusionModeLabel);
    // Neither clicked nor activated is sent for setChecked or setCurrentIndex, so FillList can
    // load the controls without emitting Changed.
    connect(m_chkSubFolders, &QCheckBox::clicked, this, &CFileTypesListSub::Changed);
    connect(m_cmbInclusion, &QComboBox::activated, this, &CFileTypesListSub::Changed);

    auto* buttons = new QHBoxLayout;
    const std::pair<int, const char*> buttonTexts[] = {{kAdd, "&Agregar"}, {kEdit, "&Editar"}, {kDelete, "&Borrar"}};
    for (const auto& [id, text] : buttonTexts) {
        auto* button = new QPushButton(QString::fromUtf8(text));
        gui::SetControlId(button, id);
        buttons->addWidget(button);
        // The capture copies id, since the lambda runs long after the loop's variables are gone.
        connect(button, &QPushButton::clicked, this, [this, id = id] {
            if (id == kAdd)
                OnAdd();
            else if (id == kEdit)
                OnEdit();
            else
                OnDelete();
        });
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    if (m_includeMode) {
        auto* mode = new QHBoxLayout;
        mode->addWidget(m_lblInclusion);
        mode->addWidget(m_cmbInclusion);
        mode->addStretch();
        mode->addWidget(m_chkSubFolders);
        layout->addLayout(mode);
    } else {
        m_lblInclusion->hide();
        m_cmbInclusion->hide();
        m_chkSubFolders->hide();
    }
    // Joining the layout also makes this widget the parent of the list view, which was created
    // without one; the same goes for the buttons below.
    layout->addWidget(m_listView, 1);
    layout->addLayout(buttons);
}

void CFileTypesListSub::FillList() {
    m_chkSubFolders->setChecked(m_subFolders != 0);
    // An index of -1, the initial m_inclusionMode, leaves the box with no choice shown.
    m_cmbInclusion->setCurrentIndex(m_inclusionMode);
    m_listView->clear();
    // The icons must start afresh before any row goes in, since SetRow asks m_icons for an image
    // index and then takes that image from m_images.
    m_icons.Create(false);
    if (!m_list)
        return;
    for (int i = 0; i < m_list->GetSize(); ++i)
        InsertRow(i, m_list->GetAt(i));
    FocusRow(0);
}

void CFileTypesListSub::ReadControls() {
    m_subFolders = m_chkSubFolders->isChecked() ? 1 : 0;
    m_inclusionMode = m_cmbInclusion->currentIndex();
}

void CFileTypesListSub::SetRow(int row, const CBkFileType& item) {
    // The row must already exist: topLevelItem gives null for an index out of range.
    QTreeWidgetItem* line = m_listView->topLevelItem(row);
    line->setText(0, QString::fromStdString(item.mask));
    line->setIcon(0, m_images.GetIcon(m_icons.GetIconIndex(item.mask)));
    line->setText(1, QString::fromStdString(item.description));
    if (m_includeMode)
        line->setText(2, QString::fromStdString(gui::ConditionLetters(item.flags)));
}

void CFileTypesListSub::InsertRow(int row, const CBkFileType& item) {
    // An empty line goes in first, because SetRow finds its line by index.
    m_listView->insertTopLevelItem(row, new QTreeWidgetItem);
    SetRow(row, item);
}

void CFileTypesListSub::FocusRow(int row) {
    // Covers FillList on an empty list, which asks for row 0, and OnDelete after the last
    // remaining row has gone, which asks for row -1.
    if (row < 0 || row >= m_listView->topLevelItemCount())
        return;
    m_listView->clearSelection();
    gui::SetListItemFocus(m_listView, row);
}

// Gives -1 with nothing selected, which OnEdit and OnDelete turn away with their range check.
int CFileTypesListSub::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_listView->selectedItems();
    return selected.isEmpty() ? -1 : m_listView->indexOfTopLevelItem(selected.first());
}

void CFileTypesListSub::FillDescription(CBkFileType& item) {
    if (!item.description.empty())
        return;
    std::string description;
    RegisteredFileTypes::Get()->Types.FindByExtension(item.mask, description);
    item.description = description;
}

void CFileTypesListSub::OnAdd() {
    if (m_list) {
        CBkFileType item;
        item.flags = CFileTypeEditDialog::kNewTypeFlags;
        // The -1 stands where OnEdit passes the row being edited, as a new type has no place in
        // the list yet.
        CFileTypeEditDialog dialog(QStringLiteral("Add new file type"), item, m_list, -1, m_includeMode, this);
        if (dialog.exec() == QDialog::Accepted) {
            item = dialog.Item();
            // Done before the item is handed on, so that the list entry and the view's row show
            // the same description.
            FillDescription(item);
            const int row = m_list->InsertSorted(item);
            InsertRow(row, item);
            FocusRow(row);
            emit Changed();
        }
    }
    m_listView->setFocus();
}

void CFileTypesListSub::OnEdit() {
    const int row = SelectedRow();
    if (m_list && row >= 0 && row < m_list->GetSize()) {
        CFileTypeEditDialog dialog(QStringLiteral("Edit file type"), m_list->GetAt(row), m_list, row, m_includeMode,
                                   this);
        if (dialog.exec() == QDialog::Accepted) {
            CBkFileType item = dialog.Item();
            FillDescription(item);
            // The entry may land elsewhere in the sorted list. At an unchanged row only that line
            // is rewritten; if row 4 comes back as 1, the rows between have shifted too and the
            // view is rebuilt.
            const int newRow = m_list->ReplaceSorted(row, item);
            if (newRow == row) {
                SetRow(row, item);
            } else {
                FillList();
                // FillList has just put the focus on row 0, so the moved entry has to be picked
                // again.
                FocusRow(newRow);
            }
            emit Changed();
        }
    }
    m_listView->setFocus();
}

void CFileTypesListSub::OnDelete() {
    const int row = SelectedRow();
    if (m_list && row >= 0 && row < m_list->GetSize()) {
        const QString text = QStringLiteral("Do you want to DETETE file type [%1]")
                                 .arg(QString::fromStdString(m_list->GetAt(row).mask));
        if (gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), text,
                               QMessageBox::Yes | QMessageBox::No, this) == QMessageBox::Yes) {
            m_list->RemoveAt(row);
            // takeTopLevelItem only detaches the line and passes its ownership to the caller,
            // hence the delete.
            delete m_listView->takeTopLevelItem(row);
            // The focus stays at the same position, or moves up at the end: deleting row 4 of five
            // rows leaves four, and min(4, 3) picks row 3.
            FocusRow(std::min(row, m_listView->topLevelItemCount() - 1));
            emit Changed();
        }
    }
    m_listView->setFocus();
}

// Returning true keeps Insert and Delete from the tree widget's own key handling; other keys and
// events go on as usual.
bool CFileTypesListSub::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_listView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            OnAdd();
            return true;
        }
        if (key == Qt::Key_Delete) {
            OnDelete();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
