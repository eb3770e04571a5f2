/*
 * Lists folders with an editable location and gives the rows back in the order they came. Each
 * location is kept twice, as shown text and as raw bytes; SetFolder writes both, while Rows and
 * OnEdit read only the bytes. A double click and "Editar" both lead to OnEdit, which passes a
 * picked folder on to SetSelectedFolder. Nothing leaves the dialog until the caller asks for Rows.
 */
#include "restore/dialogs/CZkBkRootFoldersDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/PathText.h"
#include "gui/widgets/CBkAddFolderDlg.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/CutCellTips.h"
#include "gui/widgets/WindowLayout.h"
#include "restore/dialogs/DialogButtons.h"

namespace {

// A folder's path as the bytes it is, beside the text shown (where bytes that are not UTF-8 show
// as the replacement character): the path goes back as it came.
constexpr int kPathBytesRole = Qt::UserRole;

// The only place that writes column 1. Setting the text alone would show the new folder while Rows
// still returned the old one.
void SetFolder(QTreeWidgetItem& item, const std::string& path) {
    item.setText(1, QString::fromStdString(path));
    item.setData(1, kPathBytesRole, QByteArray::fromStdString(path));
}

}  // namespace

CZkBkRootFoldersDlg::CZkBkRootFoldersDlg(const std::string& caption, std::vector<platform::ui::FolderRow> rows,
                                         QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(QString::fromStdString(caption));
    setWindowIcon(QApplication::windowIcon());
    m_list = new QTreeWidget(this);
    gui::SetControlId(m_list, 1241);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Location")});
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 100);
    m_list->setMinimumSize(420, 160);
    // Folders below another one read the same up to where their column cuts them.
    gui::ShowCutCellsInToolTips(m_list);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const platform::ui::FolderRow& row : rows) {
        // Giving the list as parent appends the item and hands over its ownership, so the items
        // stand in the order of `rows`.
        auto* item = new QTreeWidgetItem(m_list, {QString::fromStdString(row.label)});
        SetFolder(*item, row.path);
        item->setIcon(0, folderIcon);
    }
    // Starts with the first row selected, so that "Editar" has a row to work on at once; without a
    // selection it does nothing. An empty list is left as it is.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });

    auto* edit = new QPushButton(QStringLiteral("Editar"), this);
    gui::SetControlId(edit, 1137);
    edit->setToolTip(QStringLiteral("Elegir otra carpeta para la fila elegida"));
    connect(edit, &QPushButton::clicked, this, &CZkBkRootFoldersDlg::OnEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit);
    buttons->addStretch();
    // Named by what they do: the restore goes on into the folders listed, or ends here.
    restore::AddEndButton(this, buttons, QStringLiteral("Restaurar aquí"), Ok, true)
        ->setToolTip(QStringLiteral("Restaurar los archivos de cada carpeta en su ubicación"));
    restore::AddEndButton(this, buttons, QStringLiteral("Cancelar restauración"), Cancel)
        ->setToolTip(QStringLiteral("No restaurar nada: la restauración termina aquí"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    m_list->setFocus();
    gui::PlaceDialog(this, owner);
}

std::vector<platform::ui::FolderRow> CZkBkRootFoldersDlg::Rows() const {
    std::vector<platform::ui::FolderRow> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        // The label is taken from its shown text, the path from its stored bytes. A path that was
        // not edited thus returns byte for byte, even where the screen shows replacement
        // characters.
        rows.push_back({item->text(0).toStdString(), item->data(1, kPathBytesRole).toByteArray().toStdString()});
    }
    return rows;
}

void CZkBkRootFoldersDlg::SetSelectedFolder(const std::string& folder) {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // The list allows a single selection, so the front item is the selected row. Without one the
    // folder is dropped and no row changes.
    if (!selected.isEmpty())
        SetFolder(*selected.front(), common::AddBackslash(folder));
}

void CZkBkRootFoldersDlg::OnEdit() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // The edit dialog starts from the stored bytes and not from the cell's text, which may have
    // lost bytes that are not UTF-8.
    CBkAddFolderDlg dialog(CBkAddFolderDlg::kRootEdit,
                           selected.front()->data(1, kPathBytesRole).toByteArray().toStdString(), false, this);
    // Any other end of the edit dialog leaves the row as it was.
    if (dialog.exec() == QDialog::Accepted)
        SetSelectedFolder(dialog.Path());
}
